/*
 * Turns the core's connection lists into the rows the page shows. The timed poll and refresh()
 * both read through readConnections and hand the result to applyConnections; the controller's
 * stateChanged then leads to rebuildShown, which fills the model and emits shownChanged. closeAll
 * and blockNow act through the seams and lead to a refresh(). Since a read can finish after the
 * page has gone, refresh and blockNow keep their own hold on m_alive, and a poll asks isCurrent,
 * before the result is applied.
 */
#include "views/connection/connections_page.h"

#include "core/core_method.h"
#include "foundation/async.h"
#include "foundation/errors.h"
#include "foundation/logging.h"
#include "foundation/masking.h"
#include "l10n/l10n.h"
#include "widgets/active_polling.h"

namespace {

// Made on first use and shared by the pages built without seams of their own. Such a page copies
// it while being constructed, so setDefaultSeams has to run before the page is made to have an
// effect on it.
ConnectionsSeams &defaultConnectionsSeams()
{
    static ConnectionsSeams seams;
    return seams;
}

} // namespace

ConnectionsPage::ConnectionsPage(QObject *parent) : ConnectionsPage(defaultConnectionsSeams(), parent) {}

ConnectionsPage::ConnectionsPage(ConnectionsSeams seams, QObject *parent) : QObject(parent), m_seams(std::move(seams))
{
    connect(&m_controller, &TrackerInfoListController::stateChanged, this, &ConnectionsPage::rebuildShown);
    m_polling = std::make_unique<ActivePolling>(
        QStringLiteral("_ConnectionsViewState"), [this](ActivePolling::IsCurrent isCurrent) { return poll(std::move(isCurrent)); },
        true, this);
}

// refresh() and blockNow() hold a copy of this shared flag in their frames, so they can still read
// false from it once the page's members are gone.
ConnectionsPage::~ConnectionsPage()
{
    *m_alive = false;
    m_polling->detach();
}

void ConnectionsPage::setDefaultSeams(ConnectionsSeams seams) { defaultConnectionsSeams() = std::move(seams); }

void ConnectionsPage::setPageActive(bool active)
{
    if (m_pageActive == active)
        return;
    m_pageActive = active;
    m_polling->setPageActive(active);
    emit pageActiveChanged();
}

void ConnectionsPage::setAttached(bool attached)
{
    if (m_attached == attached)
        return;
    m_attached = attached;
    if (attached)
        m_polling->attach();
    else
        m_polling->detach();
    emit attachedChanged();
}

void ConnectionsPage::setForeground(bool foreground)
{
    if (m_foreground == foreground)
        return;
    m_foreground = foreground;
    m_polling->setForeground(foreground);
    emit foregroundChanged();
}

void ConnectionsPage::search(const QString &query) { m_controller.search(query); }

void ConnectionsPage::updateKeywords(const QStringList &keywords) { m_controller.updateKeywords(keywords); }

// No value means that the seam is empty or the read threw; an empty list is a successful read of
// no connections. The callers apply the second and skip the first, so a failure does not look as
// if every connection had closed.
QCoro::Task<std::optional<QList<TrackerInfo>>> ConnectionsPage::readConnections()
{
    if (!m_seams.getConnections)
        co_return std::nullopt;
    try {
        co_return co_await m_seams.getConnections();
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        commonPrint().log(QStringLiteral("updateConnections error: ") + exceptionText(error), coreFailureLogLevel(error));
    }
    co_return std::nullopt;
}

QCoro::Task<void> ConnectionsPage::poll(std::function<bool()> isCurrent)
{
    std::optional<QList<TrackerInfo>> infos = co_await readConnections();
    // Asked after the await, as the answer may have changed while the core was replying.
    if (infos && isCurrent())
        applyConnections(std::move(*infos));
}

void ConnectionsPage::applyConnections(QList<TrackerInfo> infos)
{
    m_controller.setTrackerInfos(connections::sortedByTraffic(std::move(infos)));
}

QCoro::Task<> ConnectionsPage::refresh()
{
    const std::shared_ptr<bool> alive = m_alive;
    std::optional<QList<TrackerInfo>> infos = co_await readConnections();
    if (infos && *alive)
        applyConnections(std::move(*infos));
}

void ConnectionsPage::closeAll()
{
    if (m_seams.closeConnections) {
        // The seams travel as a by-value parameter, which the coroutine frame owns, and the lambda
        // captures nothing: the closure is gone once closeAll returns, while the coroutine may
        // still be suspended.
        auto closing = [](ConnectionsSeams seams) -> QCoro::Task<> {
            try {
                co_await seams.closeConnections();
            } catch (...) {
                commonPrint().log(QStringLiteral("closeConnections error: ") + exceptionText(std::current_exception()),
                                  LogLevel::warning);
            }
        };
        // Not awaited: the refresh follows at once.
        fireAndForget(closing(m_seams), QStringLiteral("closeConnections"));
    }
    // This read may overtake the close and still list connections on their way out; a later read
    // drops them.
    fireAndForget(refresh(), QStringLiteral("refreshConnections"));
}

// The id is taken by value so that the frame owns it, as the reference given to block() may end
// first. Without the seam, or when the close throws, no refresh follows.
QCoro::Task<> ConnectionsPage::blockNow(QString id)
{
    const std::shared_ptr<bool> alive = m_alive;
    if (!m_seams.closeConnection)
        co_return;
    try {
        co_await m_seams.closeConnection(std::move(id));
    } catch (...) {
        commonPrint().log(QStringLiteral("closeConnection error: ") + exceptionText(std::current_exception()), LogLevel::warning);
        co_return;
    }
    // Checked before the call, because refresh() itself begins by reading m_alive from the page.
    if (*alive)
        co_await refresh();
}

void ConnectionsPage::block(const QString &id) { fireAndForget(blockNow(id), QStringLiteral("blockConnection")); }

// Searches the controller's unfiltered list, not m_shown, so a connection that the query has just
// hidden still has its sections. An unknown id gives an empty list.
QVariantList ConnectionsPage::detail(const QString &id) const
{
    const bool developer = m_seams.developerMode && m_seams.developerMode();
    for (const TrackerInfo &info : m_controller.state().trackerInfos) {
        if (info.id == id)
            return connections::detailSectionsForQml(info, developer);
    }
    return {};
}

void ConnectionsPage::copy(const QString &value)
{
    if (m_seams.copyText)
        m_seams.copyText(value);
    if (m_seams.toast)
        m_seams.toast(appLocalizations().copySuccess());
}

void ConnectionsPage::rebuildShown()
{
    const TrackerInfosState &state = m_controller.state();
    // Without a query or keywords every connection is shown: the same list.
    m_shown = state.query.trimmed().isEmpty() && state.keywords.isEmpty() ? state.trackerInfos : state.list();
    // An empty list shows the empty state and drops the rows at once; a list
    // that appears after it is a new one, its first rows at rest. (Thousands
    // of rows growing in from zero height would all be laid out at once.)
    m_model.setConnections(m_shown);
    // Emitted last, so that a handler finds m_shown and the model already in step.
    emit shownChanged();
}
