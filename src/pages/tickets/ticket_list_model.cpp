/*
 * Keeps the ticket list and runs the create, close and open flows around it. Loads and silent
 * reloads both end in applyTickets(), which merges the new-reply ids and refills the rows, and
 * then pass the list to TicketUnreadState. Create and close take two steps: a signal asks the view
 * for a dialog, and the view answers through submitCreate(), cancelCreate() or answerClose().
 * After an accepted create or close, and after a conversation closes, the flow reloads through
 * fetchTickets().
 */
#include "pages/tickets/ticket_list_model.h"

#include "foundation/async.h"
#include "foundation/clock.h"
#include "foundation/errors.h"
#include "l10n/l10n.h"
#include "providers/ticket_unread_state.h"
#include "pagekit/panelkit/error_funnel.h"


namespace {

// Built on first use and empty until setDefaultDetailOpener() fills it, which is why runOpen()
// tests the opener before calling it.
TicketListModel::DetailOpener &defaultDetailOpener()
{
    static TicketListModel::DetailOpener opener;
    return opener;
}

QSet<qint64> newReplyIdsOf(const QList<Ticket> &list)
{
    QSet<qint64> ids;
    for (const Ticket &t : list)
        if (ticketHasNewReply(t))
            ids.insert(t.id);
    return ids;
}

} // namespace

void TicketListModel::setDefaultDetailOpener(DetailOpener opener) { defaultDetailOpener() = std::move(opener); }

TicketListModel::TicketListModel(QObject *parent) : TicketListModel(nullptr, {}, parent) {}

TicketListModel::TicketListModel(PanelApi *api, DetailOpener opener, QObject *parent)
    : PanelViewModel(api, parent), m_opener(std::move(opener)), m_rows(new TicketRows(this)),
      m_poll(
          this, tickets::kListPollMs, [this]() { fireAndForget(silentPoll(), QStringLiteral("ticket list poll")); }, [this]() { return mounted(); },
          [this]() { return !m_error && !m_rows->tickets().isEmpty(); })
{
}

TicketListModel::~TicketListModel() = default;

bool TicketListModel::pollRunning() const { return m_poll.running(); }

void TicketListModel::start()
{
    if (m_started)
        return;
    m_started = true;
    fireAndForget(fetchTickets(true), QStringLiteral("ticket list"));
}

void TicketListModel::refresh() { fireAndForget(fetchTickets(false), QStringLiteral("ticket list")); }

void TicketListModel::applyTickets(const QList<Ticket> &list, bool resetDots)
{
    // Only the first load starts from an empty set. Later lists add to it: with dots {3} and a
    // list that marks 5 the result is {3, 5}, so a dot stays until the ticket is opened or closed
    // here, even if a newer list no longer marks it.
    if (resetDots)
        m_newReplyIds.clear();
    m_newReplyIds.unite(newReplyIdsOf(list));
    m_rows->setTickets(list, m_newReplyIds);
}

QCoro::Task<> TicketListModel::fetchTickets(bool initial)
{
    // Loads do not queue: a call made while one is running returns at once, and a flow awaiting it
    // carries on without a list of its own.
    if (m_refreshing || m_fetching)
        co_return;
    m_fetching = true;
    if (initial)
        m_loading = true;
    else
        m_refreshing = true;
    m_error.reset();
    emit stateChanged();

    const Life life = this->life();
    const quint64 generation = ++m_generation;
    std::exception_ptr failure;
    QList<Ticket> list;
    try {
        PanelApi *panel = api();
        if (!panel)
            throwError(MessageException(appLocalizations().getTicketListFailed()));
        QCoro::Task<QList<Ticket>> fetching = panel->fetchTickets();
        list = co_await std::move(fetching);
    } catch (...) {
        failure = std::current_exception();
    }
    m_fetching = false;
    if (!life)
        co_return;
    m_loading = false;
    m_refreshing = false;
    if (failure) {
        m_error = userErrorText(failure);
        emit stateChanged();
        co_return;
    }
    // A silent reload started later has the newer list.
    if (generation == m_generation) {
        applyTickets(list, initial);
        TicketUnreadState::instance().update(list);
    }
    emit stateChanged();
    if (initial)
        m_poll.start();
}

QCoro::Task<> TicketListModel::silentPoll()
{
    if (m_polling || m_fetching || !mounted())
        co_return;
    m_polling = true;
    const Life life = this->life();
    // A load may start while this reload waits. It raises m_generation, say from 4 to 5, and the
    // answer numbered 4 is dropped below. The reverse cannot happen, since m_fetching turns a
    // silent reload away at the top.
    const quint64 generation = ++m_generation;
    std::optional<QList<Ticket>> list;
    try {
        if (PanelApi *panel = api()) {
            QCoro::Task<QList<Ticket>> fetching = panel->fetchTickets();
            list = co_await std::move(fetching);
        }
    } catch (...) {
        // A failed silent reload shows nothing.
    }
    m_polling = false;
    if (!life || !list || generation != m_generation)
        co_return;
    applyTickets(*list, false);
    TicketUnreadState::instance().update(*list);
    emit stateChanged();
}

void TicketListModel::applicationStateChanged(int state) { m_poll.applicationStateChanged(state); }

void TicketListModel::dispose()
{
    m_poll.stop();
    detach();
}

// ---- create ----

void TicketListModel::createTicket()
{
    // m_creating is raised before the dialog opens and stays up until cancelCreate() or the end of
    // runCreate(). Testing it first keeps a repeated tap from reaching the guard that closing also
    // uses.
    if (m_creating || !m_guard.pass())
        return;
    m_creating = true;
    emit stateChanged();
    emit createDialogRequested();
}

QString TicketListModel::subjectError(const QString &subject) const
{
    return subject.trimmed().isEmpty() ? appLocalizations().pleaseInputTicketTitle() : QString();
}

QString TicketListModel::contentError(const QString &content) const
{
    return content.trimmed().isEmpty() ? appLocalizations().pleaseInputTicketContent() : QString();
}

bool TicketListModel::submitCreate(const QString &subject, int level, const QString &content)
{
    if (!m_creating || !subjectError(subject).isEmpty() || !contentError(content).isEmpty())
        return false;
    m_draftSubject = subject.trimmed();
    // A level outside 0 to 2 falls back to 0: 2 stays 2, while 3 and -1 become 0.
    m_draftLevel = level >= 0 && level <= 2 ? level : 0;
    m_draftContent = content.trimmed();
    fireAndForget(runCreate(m_draftSubject, m_draftLevel, m_draftContent), QStringLiteral("create ticket"));
    return true;
}

void TicketListModel::cancelCreate()
{
    if (!m_creating)
        return;
    m_creating = false;
    m_draftSubject.clear();
    m_draftLevel = 0;
    m_draftContent.clear();
    emit stateChanged();
}

QCoro::Task<> TicketListModel::runCreate(QString subject, int level, QString content)
{
    const Life life = this->life();
    auto creating = tickets::runWrite(api(), appLocalizations().createTicketFailed(),
                                      [subject, level, content](PanelApi &panel) { return panel.createTicket(subject, level, content); });
    const tickets::WriteOutcome outcome = co_await std::move(creating);
    if (!life)
        co_return;
    if (outcome.failure) {
        showMessage(userErrorText(outcome.failure));
    } else if (!outcome.accepted) {
        showMessage(appLocalizations().createTicketFailed());
    } else {
        // The drafts go only after the panel accepted the ticket; the two branches above leave
        // them for the next dialog.
        m_draftSubject.clear();
        m_draftLevel = 0;
        m_draftContent.clear();
        // The success message follows even if this reload fails, since fetchTickets() catches the
        // error and puts it in m_error.
        QCoro::Task<> reloading = fetchTickets(false);
        co_await std::move(reloading);
        if (!life)
            co_return;
        showMessage(appLocalizations().ticketCreatedSuccessfully());
    }
    m_creating = false;
    emit stateChanged();
}

// ---- close ----

void TicketListModel::closeTicket(qint64 ticketId)
{
    if (!m_guard.pass() || m_closing)
        return;
    emit closeConfirmRequested(ticketId);
}

void TicketListModel::answerClose(qint64 ticketId, bool confirmed)
{
    // Checked at the answer because time passes while the confirmation is open: another close may
    // have started or the page may have gone.
    if (!confirmed || m_closing || !mounted())
        return;
    fireAndForget(runClose(ticketId), QStringLiteral("close ticket"));
}

QCoro::Task<> TicketListModel::runClose(qint64 ticketId)
{
    m_closing = true;
    emit stateChanged();
    const Life life = this->life();
    auto closing = tickets::runWrite(api(), appLocalizations().closeTicketFailed(), [ticketId](PanelApi &panel) { return panel.closeTicket(ticketId); });
    const tickets::WriteOutcome outcome = co_await std::move(closing);
    if (!life)
        co_return;
    if (outcome.failure) {
        showMessage(userErrorText(outcome.failure));
    } else if (!outcome.accepted) {
        showMessage(appLocalizations().failedToCloseTicket());
    } else {
        // Removed explicitly because a reload through applyTickets(list, false) only adds ids.
        // remove() is true only when the id was in the set, so the rows are updated just when a
        // dot goes.
        if (m_newReplyIds.remove(ticketId))
            m_rows->setNewReplyIds(m_newReplyIds);
        QCoro::Task<> reloading = fetchTickets(false);
        co_await std::move(reloading);
        if (!life)
            co_return;
        showMessage(appLocalizations().ticketClosed());
    }
    m_closing = false;
    emit stateChanged();
}

// ---- open ----

void TicketListModel::openTicket(qint64 ticketId, QObject *context)
{
    if (!mounted())
        return;
    fireAndForget(runOpen(ticketId, context), QStringLiteral("open ticket"));
}

QCoro::Task<> TicketListModel::runOpen(qint64 ticketId, QObject *context)
{
    // The dot goes at once, even if no opener is set. The reload at the end can bring it back if
    // ticketHasNewReply() still holds for the ticket.
    if (m_newReplyIds.remove(ticketId))
        m_rows->setNewReplyIds(m_newReplyIds);
    // The copy lives in this coroutine's frame for the whole wait. An opener that is a capturing
    // coroutine lambda reads its captures from the callable, so the callable must outlast the
    // wait, even if setDefaultDetailOpener() replaces the default meanwhile.
    const DetailOpener opener = m_opener ? m_opener : defaultDetailOpener();
    if (!opener)
        co_return;
    const Life life = this->life();
    QCoro::Task<> showing = opener(ticketId, context);
    co_await std::move(showing);
    if (!life)
        co_return;
    QCoro::Task<> reloading = fetchTickets(false);
    co_await std::move(reloading);
}
