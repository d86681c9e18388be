/*
 * Turns the numbers of a ticket into localized texts and tints, and supplies the timing and error
 * handling around ticket actions. The text functions keep no state and look up the current
 * localization on each call. ActionGuard and Poll both take their time from Clock::instance(),
 * while runWrite turns a thrown error into a value its caller can inspect. A Poll starts only
 * through start(), where mayRun is asked each time, also when the application becomes active
 * again.
 */
#include "pages/tickets/ticket_rules.h"

#include "foundation/async.h"
#include "foundation/clock.h"
#include "foundation/errors.h"
#include "pagekit/panelkit/panel_api.h"
#include "l10n/l10n.h"
#include "pagekit/panelkit/panel_formats.h"

#include <QGuiApplication>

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
    // Zero and negative values are caught before formatting; otherwise 0 would show as a date at
    // the epoch's start, as it does in listTimeText.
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
    // The first call passes because no time is stored yet. After a pass at 10000 ms, a call at
    // 11999 is refused and one at 12000 passes. A refusal leaves the stored time alone, so
    // repeated clicks do not prolong the wait.
    if (m_lastMs && now - *m_lastMs < kActionGuardMs)
        return false;
    m_lastMs = now;
    return true;
}

// The text and the function are taken by value so that they live in the coroutine's frame across
// the co_await. The panel is only borrowed and has to outlive the write.
QCoro::Task<WriteOutcome> runWrite(PanelApi *panel, QString noPanelText, std::function<QCoro::Task<bool>(PanelApi &)> write)
{
    WriteOutcome outcome;
    try {
        // Thrown inside the try, so a missing panel reaches the caller as outcome.failure, just
        // like an error from write itself.
        if (!panel)
            throwError(MessageException(noPanelText));
        QCoro::Task<bool> writing = write(*panel);
        outcome.accepted = co_await std::move(writing);
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    co_return outcome;
}

Poll::Poll(QObject *owner, qint64 intervalMs, std::function<void()> tick, std::function<bool()> mayRun, std::function<bool()> resumeWhen)
    : m_owner(owner), m_intervalMs(intervalMs), m_tick(std::move(tick)), m_mayRun(std::move(mayRun)), m_resumeWhen(std::move(resumeWhen))
{
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QObject::connect(app, &QGuiApplication::applicationStateChanged, owner,
                         [this](Qt::ApplicationState state) { applicationStateChanged(int(state)); });
}

// Defined here because the header only forward-declares Timer, and the unique_ptr needs the
// complete type to delete it.
Poll::~Poll() = default;

void Poll::start()
{
    if (!m_mayRun())
        return;
    if (!m_timer) {
        m_timer = Clock::instance().createTimer(m_owner);
        QObject::connect(m_timer.get(), &Timer::timeout, m_owner, [this]() { m_tick(); });
    }
    // Stopping first begins a full interval anew: with 15000 ms, a second start() after 10000 ms
    // puts the next tick at 25000.
    m_timer->stop();
    m_timer->start(m_intervalMs);
}

void Poll::stop()
{
    if (m_timer)
        m_timer->stop();
}

bool Poll::running() const { return m_timer && m_timer->isActive(); }

void Poll::applicationStateChanged(int state)
{
    switch (Qt::ApplicationState(state)) {
    case Qt::ApplicationActive:
        // An empty resumeWhen means always resume; start() still asks mayRun afterwards.
        if (!m_resumeWhen || m_resumeWhen())
            start();
        break;
    case Qt::ApplicationInactive:
    case Qt::ApplicationSuspended: stop(); break;
    case Qt::ApplicationHidden: break;
    }
}

} // namespace tickets
