/*
 * Loads one ticket's conversation, keeps it fresh with a timed silent reload, and sends replies
 * and the close request. The first load, a refresh, the poll and the reload after a reply all hand
 * their ticket to applyTicket(), which replaces the ticket, its message count and the message rows
 * together. These fetches share m_generation: each takes the next number when it starts, and an
 * answer whose number is no longer current is dropped. The ticket id is fixed from start() on.
 */
#include "pages/tickets/ticket_detail_model.h"

#include "foundation/async.h"
#include "foundation/clock.h"
#include "foundation/errors.h"
#include "l10n/l10n.h"
#include "pagekit/panelkit/error_funnel.h"


TicketDetailModel::TicketDetailModel(QObject *parent) : TicketDetailModel(nullptr, 0, parent) {}

// The poll's condition reads m_ticket through isOpen(), and m_ticket is declared after m_poll, so
// the condition may be asked only once construction is over. Without a loaded ticket, or with a
// status other than 0, it answers false.
TicketDetailModel::TicketDetailModel(PanelApi *api, qint64 ticketId, QObject *parent)
    : PanelViewModel(api, parent), m_ticketId(ticketId), m_messages(new TicketMessageRows(this)),
      m_poll(
          this, tickets::kDetailPollMs, [this]() { fireAndForget(silentPoll(), QStringLiteral("ticket poll")); },
          [this]() { return mounted() && isOpen(); })
{
}

TicketDetailModel::~TicketDetailModel() = default;

void TicketDetailModel::setTicketId(qint64 id)
{
    // The id is locked once the first load has begun, because reloads, replies and the close read
    // m_ticketId afresh and would otherwise act on another ticket than the one shown.
    if (m_started || id == m_ticketId)
        return;
    m_ticketId = id;
    emit stateChanged();
}

QString TicketDetailModel::statusText() const { return m_ticket ? tickets::statusText(m_ticket->status) : QString(); }
QString TicketDetailModel::priorityText() const { return m_ticket ? tickets::priorityText(m_ticket->level) : QString(); }
int TicketDetailModel::levelTint() const { return m_ticket ? int(tickets::levelTint(m_ticket->level)) : 0; }
QString TicketDetailModel::createdText() const { return m_ticket ? tickets::conversationTimeText(m_ticket->createdAt) : QString(); }

void TicketDetailModel::setReplyText(const QString &text)
{
    if (text == m_replyText)
        return;
    m_replyText = text;
    emit replyTextChanged();
}

bool TicketDetailModel::pollRunning() const { return m_poll.running(); }

void TicketDetailModel::start()
{
    if (m_started)
        return;
    m_started = true;
    fireAndForget(fetchTicketDetail(true), QStringLiteral("ticket detail"));
}

void TicketDetailModel::refresh() { fireAndForget(fetchTicketDetail(false), QStringLiteral("ticket detail")); }

void TicketDetailModel::applyTicket(const Ticket &ticket)
{
    m_ticket = ticket;
    m_lastMessageCount = tickets::messageCount(ticket);
    m_messages->setMessages(ticket.messages.value_or(QList<TicketMessage>{}));
}

QCoro::Task<> TicketDetailModel::fetchTicketDetail(bool initial)
{
    if (!mounted())
        co_return;
    if (initial)
        m_loading = true;
    m_error.reset();
    emit stateChanged();

    const Life life = this->life();
    // With the first load at generation 1, a refresh makes it 2; the first answer then fails the
    // comparison below and is dropped, even if it is a failure or arrives last.
    const quint64 generation = ++m_generation;
    std::exception_ptr failure;
    Ticket ticket;
    try {
        PanelApi *panel = api();
        // Thrown inside the try so that a missing panel ends in the same error text path as a
        // failed request.
        if (!panel)
            throwError(MessageException(appLocalizations().getTicketDetailFailed()));
        QCoro::Task<Ticket> fetching = panel->fetchTicketDetail(m_ticketId);
        ticket = co_await std::move(fetching);
    } catch (...) {
        failure = std::current_exception();
    }
    // Gone, or a load started later answers for the page.
    if (!life || generation != m_generation)
        co_return;
    m_loading = false;
    if (failure) {
        // The ticket and rows of an earlier load stay as they are; only the error is added.
        m_error = userErrorText(failure);
        emit stateChanged();
        co_return;
    }
    applyTicket(ticket);
    emit stateChanged();
    if (initial) {
        // Started after applyTicket(), since the poll's condition needs a loaded ticket with
        // status 0.
        m_poll.start();
        emit scrollToEndRequested();
    }
}

QCoro::Task<> TicketDetailModel::silentPoll()
{
    if (m_polling || !mounted())
        co_return;
    m_polling = true;
    const Life life = this->life();
    const quint64 generation = ++m_generation;
    std::optional<Ticket> ticket;
    try {
        if (PanelApi *panel = api()) {
            QCoro::Task<Ticket> fetching = panel->fetchTicketDetail(m_ticketId);
            ticket = co_await std::move(fetching);
        }
    } catch (...) {
        // A failed silent reload shows nothing; the poll goes on.
    }
    m_polling = false;
    if (!life || !ticket || generation != m_generation)
        co_return;
    // Compared before applyTicket(), which overwrites m_lastMessageCount: going from 4 to 5
    // messages scrolls, 5 to 5 does not.
    const bool grew = m_lastMessageCount < tickets::messageCount(*ticket);
    applyTicket(*ticket);
    // A reload can find the ticket no longer open; the conversation is still updated, but polling
    // ends.
    if (ticket->status != 0)
        m_poll.stop();
    emit stateChanged();
    if (grew)
        emit scrollToEndRequested();
}

void TicketDetailModel::applicationStateChanged(int state) { m_poll.applicationStateChanged(state); }

void TicketDetailModel::dispose()
{
    m_poll.stop();
    detach();
}

// ---- reply ----

void TicketDetailModel::submitReply()
{
    if (m_submitting || !mounted() || !m_guard.pass())
        return;
    const QString text = m_replyText.trimmed();
    if (text.isEmpty())
        return;
    m_submitting = true;
    emit stateChanged();
    fireAndForget(runReply(text), QStringLiteral("ticket reply"));
}

QCoro::Task<> TicketDetailModel::runReply(QString text)
{
    const Life life = this->life();
    auto replying = tickets::runWrite(api(), appLocalizations().replyTicketFailed(),
                                      [this, text](PanelApi &panel) { return panel.replyTicket(m_ticketId, text); });
    const tickets::WriteOutcome outcome = co_await std::move(replying);
    if (!life)
        co_return;
    const AppLocalizations &t = appLocalizations();
    if (outcome.failure) {
        showMessage(t.replyFailed() + QLatin1Char(':') + userErrorText(outcome.failure), MessageTone::error);
    } else if (!outcome.accepted) {
        showMessage(t.replyFailed(), MessageTone::error);
    } else {
        setReplyText(QString());
        // The reply counts as sent whatever the reload after it gives.
        const quint64 generation = ++m_generation;
        std::optional<Ticket> ticket;
        try {
            QCoro::Task<Ticket> fetching = api()->fetchTicketDetail(m_ticketId);
            ticket = co_await std::move(fetching);
        } catch (...) {
        }
        if (!life)
            co_return;
        if (ticket && generation == m_generation) {
            applyTicket(*ticket);
            emit stateChanged();
            emit scrollToEndRequested();
        }
    }
    // Reached after refusal, failure and success alike, and on success only after the reload, so a
    // second reply stays blocked until then.
    m_submitting = false;
    emit stateChanged();
}

// ---- close ----

void TicketDetailModel::closeTicket()
{
    if (!mounted() || !m_guard.pass())
        return;
    fireAndForget(runClose(), QStringLiteral("close ticket"));
}

QCoro::Task<> TicketDetailModel::runClose()
{
    const Life life = this->life();
    auto closing = tickets::runWrite(api(), appLocalizations().closeTicketFailed(), [this](PanelApi &panel) { return panel.closeTicket(m_ticketId); });
    const tickets::WriteOutcome outcome = co_await std::move(closing);
    if (!life)
        co_return;
    const AppLocalizations &t = appLocalizations();
    if (outcome.failure) {
        showMessage(t.failedToCloseTicket() + QLatin1Char(':') + userErrorText(outcome.failure), MessageTone::error);
        co_return;
    }
    if (!outcome.accepted) {
        showMessage(t.failedToCloseTicket(), MessageTone::error);
        co_return;
    }
    // m_ticket is not updated by the close, so isOpen() may still be true and would let the poll
    // go on; it is stopped explicitly. The two failure paths return earlier and leave it running.
    m_poll.stop();
    showMessage(t.ticketClosed(), MessageTone::success);
    emit closeRequested(true);
}
