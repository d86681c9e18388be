#include "pages/tickets/ticket_detail_model.h"

#include "foundation/async.h"
#include "foundation/clock.h"
#include "foundation/errors.h"
#include "l10n/l10n.h"
#include "views/panelkit/error_funnel.h"

#include <QGuiApplication>

TicketDetailModel::TicketDetailModel(QObject *parent) : TicketDetailModel(nullptr, 0, parent) {}

TicketDetailModel::TicketDetailModel(PanelApi *api, qint64 ticketId, QObject *parent)
    : PanelViewModel(api, parent), m_ticketId(ticketId), m_messages(new TicketMessageRows(this))
{
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) { applicationStateChanged(int(state)); });
}

TicketDetailModel::~TicketDetailModel() = default;

void TicketDetailModel::setTicketId(qint64 id)
{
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

bool TicketDetailModel::pollRunning() const { return m_pollTimer && m_pollTimer->isActive(); }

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
    const quint64 generation = ++m_generation;
    std::exception_ptr failure;
    Ticket ticket;
    try {
        PanelApi *panel = api();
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
        m_error = userErrorText(failure);
        emit stateChanged();
        co_return;
    }
    applyTicket(ticket);
    emit stateChanged();
    if (initial) {
        startPolling();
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
    const bool grew = m_lastMessageCount < tickets::messageCount(*ticket);
    applyTicket(*ticket);
    if (ticket->status != 0)
        stopPolling();
    emit stateChanged();
    if (grew)
        emit scrollToEndRequested();
}

void TicketDetailModel::startPolling()
{
    if (!mounted() || !isOpen())
        return;
    if (!m_pollTimer) {
        m_pollTimer = Clock::instance().createTimer(this);
        connect(m_pollTimer.get(), &Timer::timeout, this, [this]() { fireAndForget(silentPoll(), QStringLiteral("ticket poll")); });
    }
    m_pollTimer->stop();
    m_pollTimer->start(tickets::kDetailPollMs);
}

void TicketDetailModel::stopPolling()
{
    if (m_pollTimer)
        m_pollTimer->stop();
}

void TicketDetailModel::applicationStateChanged(int state)
{
    switch (Qt::ApplicationState(state)) {
    case Qt::ApplicationActive: startPolling(); break;
    case Qt::ApplicationInactive:
    case Qt::ApplicationSuspended: stopPolling(); break;
    case Qt::ApplicationHidden: break;
    }
}

void TicketDetailModel::dispose()
{
    stopPolling();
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
    std::exception_ptr failure;
    bool accepted = false;
    try {
        PanelApi *panel = api();
        if (!panel)
            throwError(MessageException(appLocalizations().replyTicketFailed()));
        QCoro::Task<bool> replying = panel->replyTicket(m_ticketId, text);
        accepted = co_await std::move(replying);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!life)
        co_return;
    const AppLocalizations &t = appLocalizations();
    if (failure) {
        showMessage(t.replyFailed() + QLatin1Char(':') + userErrorText(failure), MessageTone::error);
    } else if (!accepted) {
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
    std::exception_ptr failure;
    bool accepted = false;
    try {
        PanelApi *panel = api();
        if (!panel)
            throwError(MessageException(appLocalizations().closeTicketFailed()));
        QCoro::Task<bool> closing = panel->closeTicket(m_ticketId);
        accepted = co_await std::move(closing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!life)
        co_return;
    const AppLocalizations &t = appLocalizations();
    if (failure) {
        showMessage(t.failedToCloseTicket() + QLatin1Char(':') + userErrorText(failure), MessageTone::error);
        co_return;
    }
    if (!accepted) {
        showMessage(t.failedToCloseTicket(), MessageTone::error);
        co_return;
    }
    stopPolling();
    showMessage(t.ticketClosed(), MessageTone::success);
    emit closeRequested(true);
}
