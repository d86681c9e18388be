#include "pages/connection/connections_page.h"
#include "l10n/follow_language.h"

#include "core/core_method.h"
#include "foundation/async.h"
#include "foundation/errors.h"
#include "foundation/logging.h"
#include "foundation/masking.h"
#include "l10n/l10n.h"
#include "pages/connection/list_worker.h"
#include "widgets/active_polling.h"

#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

namespace {

ConnectionsSeams &defaultConnectionsSeams()
{
    static ConnectionsSeams seams;
    return seams;
}

// What a plan is made from: copies, so the pool thread shares nothing that
// the GUI thread changes.
struct PlanInput {
    int wanted = 0;
    std::optional<QList<TrackerInfo>> read; // unsorted; none: the list is the current one
    QList<TrackerInfo> current;             // the controller's (sorted) list
    QString query;
    QStringList keywords;
    bool filterChanged = false;
    ConnectionListModel::Snapshot rows;
};

struct ListPlan {
    int wanted = 0;
    int revision = 0;                         // of the rows it was made from
    std::optional<QList<TrackerInfo>> sorted; // the read, sorted
    bool listChanged = false;                 // sorted differs from the current list
    bool rebuild = false;                     // the shown list and the rows change
    QList<TrackerInfo> shown;
    ConnectionListModel::Plan rows;
    std::exception_ptr error;
};

// Outside the coroutine body: GCC 12 mishandles throws inside it.
[[noreturn]] void rethrow(const std::exception_ptr &error) { std::rethrow_exception(error); }

// Runs on the pool thread.
ListPlan planList(PlanInput in)
{
    ListPlan out;
    out.wanted = in.wanted;
    out.revision = in.rows.rows.revision;
    if (in.read) {
        out.sorted = connections::sortedByTraffic(std::move(*in.read));
        out.listChanged = *out.sorted != in.current;
    }
    out.rebuild = out.listChanged || in.filterChanged;
    if (!out.rebuild)
        return out;
    TrackerInfosState state;
    state.trackerInfos = out.listChanged ? *out.sorted : in.current;
    state.query = in.query;
    state.keywords = in.keywords;
    // Without a query or keywords every connection is shown: the same list.
    out.shown = state.query.trimmed().isEmpty() && state.keywords.isEmpty() ? state.trackerInfos : state.list();
    out.rows = ConnectionListModel::plan(in.rows, out.shown);
    return out;
}

} // namespace

ConnectionsPage::ConnectionsPage(QObject *parent) : ConnectionsPage(defaultConnectionsSeams(), parent) {}

ConnectionsPage::ConnectionsPage(ConnectionsSeams seams, QObject *parent) : QObject(parent), m_seams(std::move(seams))
{
    followLanguage(this);
    // The query and keywords change the controller at once, the list when
    // its plan lands.
    connect(&m_controller, &TrackerInfoListController::stateChanged, this, [this] {
        if (m_landing)
            return;
        m_filterChanged = true;
        planShown();
    });
    m_polling = std::make_unique<ActivePolling>(
        QStringLiteral("_ConnectionsViewState"), [this](ActivePolling::IsCurrent isCurrent) { return poll(std::move(isCurrent)); },
        true, this);
}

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
    if (infos && isCurrent())
        applyConnections(std::move(*infos));
}

void ConnectionsPage::applyConnections(QList<TrackerInfo> infos)
{
    m_read = std::move(infos);
    planShown();
}

void ConnectionsPage::planShown()
{
    ++m_wanted;
    if (m_planning)
        return; // the plan in the works is made again on arrival
    m_planning = true;
    fireAndForget(planUntilLanded(), QStringLiteral("planConnections"));
}

QCoro::Task<> ConnectionsPage::planUntilLanded()
{
    const std::shared_ptr<bool> alive = m_alive;
    for (;;) {
        const TrackerInfosState &state = m_controller.state();
        // The read goes with the plan (it is sorted there, moved when it is
        // ours alone) and comes back sorted if the plan is dropped.
        PlanInput input{m_wanted,    std::exchange(m_read, std::nullopt), state.trackerInfos, state.query, state.keywords,
                        m_filterChanged, m_model.snapshot()};
        auto result = std::make_shared<ListPlan>();
        // Inputs are moved into the job and freed there, before it reports.
        std::function<void()> job = [input = std::move(input), result]() mutable {
            try {
                *result = planList(std::move(input));
            } catch (...) {
                result->error = std::current_exception();
            }
        };
        QFuture<void> done =
            m_seams.runPlanning ? m_seams.runPlanning(std::move(job)) : QtConcurrent::run(&connectionListWorker(), std::move(job));
        co_await qCoro(done).waitForFinished();
        if (!*alive)
            co_return;
        if (result->error) {
            // Nothing lands; the next read plans again.
            m_planning = false;
            rethrow(result->error);
        }
        if (result->wanted != m_wanted || (result->rebuild && result->revision != m_model.revision())) {
            // Superseded by a newer read or filter, or made from rows that
            // have changed since: never applied; made again from now.
            if (!m_read && result->sorted)
                m_read = std::move(result->sorted);
            releaseOnListWorker(std::move(result));
            continue;
        }
        m_planning = false;
        m_filterChanged = false;
        ListPlan &plan = *result;
        if (plan.listChanged) {
            QList<TrackerInfo> before = m_controller.state().trackerInfos;
            m_landing = true;
            m_controller.setChangedTrackerInfos(std::move(*plan.sorted));
            m_landing = false;
            if (before.isDetached())
                releaseOnListWorker(std::move(before));
        }
        if (plan.rebuild) {
            // An empty list shows the empty state and drops the rows at
            // once; a list that appears after it is a new one, its first
            // rows at rest. (Thousands of rows growing in from zero height
            // would all be laid out at once.)
            // The last list is freed off the GUI thread when it was the
            // only holder (thousands of connections).
            releaseOnListWorker(std::exchange(m_shown, std::move(plan.shown)));
            m_model.apply(std::move(plan.rows));
            emit shownChanged();
        }
        releaseOnListWorker(std::move(result));
        co_return;
    }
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
    fireAndForget(refresh(), QStringLiteral("refreshConnections"));
}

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
    if (*alive)
        co_await refresh();
}

void ConnectionsPage::block(const QString &id) { fireAndForget(blockNow(id), QStringLiteral("blockConnection")); }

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
