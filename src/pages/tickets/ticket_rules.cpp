#include "pages/tickets/ticket_rules.h"

#include "foundation/clock.h"
#include "l10n/l10n.h"
#include "views/panelkit/panel_formats.h"

namespace tickets {

QString statusText(qint64 status)
{
    const AppLocalizations &t = appLocalizations();
    switch (status) {
    case 0: return t.ticketStatusPending();
    case 1: return t.ticketStatusClosed();
    case 2: return t.ticketStatusProcessed();
    default: return t.unknown();
    }
}

QString levelText(qint64 level)
{
    const AppLocalizations &t = appLocalizations();
    switch (level) {
    case 0: return t.low();
    case 1: return t.medium();
    case 2: return t.high();
    default: return t.unknown();
    }
}

QString priorityText(qint64 level) { return appLocalizations().priority() + QLatin1Char(':') + levelText(level); }

LevelTint levelTint(qint64 level)
{
    if (level == 2)
        return LevelTint::error;
    if (level == 1)
        return LevelTint::secondary;
    return LevelTint::primary;
}

QString listTimeText(qint64 epoch) { return formatLocalDate(epoch, QStringLiteral("yyyy-MM-dd HH:mm")); }

QString conversationTimeText(qint64 epoch)
{
    if (epoch <= 0)
        return appLocalizations().unknownTime();
    const QString text = formatLocalDate(epoch, QStringLiteral("yyyy-MM-dd HH:mm"));
    return text.isEmpty() ? appLocalizations().timeError() : text;
}

QString lastMessageText(const Ticket &ticket)
{
    if (!ticket.messages || ticket.messages->isEmpty())
        return QString();
    return ticket.messages->constLast().message;
}

int messageCount(const Ticket &ticket) { return ticket.messages ? int(ticket.messages->size()) : 0; }

bool ActionGuard::pass()
{
    const qint64 now = Clock::instance().monotonicMs();
    if (m_lastMs && now - *m_lastMs < kActionGuardMs)
        return false;
    m_lastMs = now;
    return true;
}

} // namespace tickets
