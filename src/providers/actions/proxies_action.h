#pragma once
// ProxiesAction: reads the proxy groups from the core, changes the proxy a
// group uses (stored in the current profile, sent to the core, rolled back on
// failure, with the rules of the "GLOBAL" group) and runs delay tests (at most
// 16 measurements at once, deduplicated per run, pending keys shown through
// pendingDelayTestsProvider, cancelled when the core connection breaks).
// Results are applied in batches: those that arrive within kDelayBatchMs of
// the first one are stored with one write of the delay map, and the pending
// keys their measurements free are released with them, so a run over
// thousands of proxies costs one map copy per batch, not one per result.

#include "foundation/clock.h"
#include "foundation/task_queue.h"
#include "models/proxy_sort.h"
#include "models/runtime.h"
#include "providers/actions/action_env.h"
#include "providers/cell.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>

#include <list>
#include <memory>
#include <optional>
#include <vector>

class Actions;

// One delay-test key: where and which proxy is measured.
struct DelayTestTarget {
    QString proxyName;
    QString testUrl;
};

// The keys of one run, in order: a name each and the few test addresses
// they use once (a large group's run measures thousands of members at one
// address), not an address beside every name.
class DelayTestTargets {
public:
    qsizetype size() const { return m_names.size(); }
    bool isEmpty() const { return m_names.isEmpty(); }
    DelayTestTarget at(qsizetype i) const
    {
        return DelayTestTarget{m_names.at(i), m_urls.at(m_urlOf.empty() ? 0 : qsizetype(m_urlOf[size_t(i)]))};
    }
    void append(const QString &proxyName, const QString &testUrl);
    void reserve(qsizetype count) { m_names.reserve(count); }
    void clear();

private:
    QList<QString> m_names;
    QList<QString> m_urls;
    // Per key, its address in m_urls; empty while every key has the first.
    std::vector<quint32> m_urlOf;
};

// The pending delay-test keys with a count per key: a key stays pending while
// any run holds it. The cell is told only when a key comes or goes, and shows
// the counts themselves (see PendingDelayKeys).
class PendingDelayTests {
public:
    explicit PendingDelayTests(std::shared_ptr<cells::Cell<PendingDelayKeys>> cell)
        : m_cell(std::move(cell)), m_keys(std::make_shared<DelayTestKeys>())
    {
    }
    // keys: distinct.
    void acquire(const DelayTestTargets &keys);
    void release(const QList<DelayTestTarget> &keys);
    void clear();
    int count(const QString &testUrl, const QString &proxyName) const { return m_keys->count(testUrl, proxyName); }
    // The result of a pending key takes the key's texts (see DelayTestKeys).
    void shareTexts(Delay &delay) const { m_keys->shareTexts(delay.url, delay.name); }

private:
    void publish();
    std::shared_ptr<cells::Cell<PendingDelayKeys>> m_cell;
    std::shared_ptr<DelayTestKeys> m_keys;
    quint64 m_revision = 0;
};

class ProxiesAction {
public:
    static constexpr qint64 kRetryDelayMs = 200;
    static constexpr qint64 kProxyChangeGroupsDelayMs = 120;
    static constexpr qint64 kTestUrlGroupsDelayMs = 300;
    static constexpr qint64 kDelayBatchMs = 50;

    ProxiesAction(ActionEnv &env, Actions &actions);
    ~ProxiesAction();
    void dispose();

    // ---- groups and selection ----
    QCoro::Task<> updateGroups(int maxAttempts = 3);
    void updateGroupsDebounce(qint64 quietMs = 600);
    QCoro::Task<> changeProxy(QString groupName, QString proxyName, bool resetConnections = true,
                              std::optional<QString> rollbackName = std::nullopt);
    void changeProxyDebounce(const QString &groupName, const QString &proxyName, const QString &previousProxyName);
    QCoro::Task<> clearComputedGroupFixedSelection(QString groupName);
    QString updateCurrentSelectedMap(const QString &groupName, const QString &proxyName);
    void updateCurrentGroupName(const QString &groupName);
    std::optional<QString> fixGlobalGroupProxySelection();

    // ---- delay tests ----
    QCoro::Task<bool> delayTest(QList<Proxy> proxies, QString testUrl);
    QCoro::Task<bool> proxyDelayTest(Proxy proxy, QString testUrl);
    // Stores a result with the next batch (within kDelayBatchMs).
    void setDelay(const Delay &delay);
    // Applies the waiting results and frees their pending keys now.
    void flushDelayResults();
    bool hasWaitingDelayResults() const { return !m_waitingDelays.isEmpty() || !m_waitingReleases.isEmpty(); }
    void cancelDelayTests();
    void pruneStaleDelayCache();
    void onEffectiveTestUrlChanged();

    PendingDelayTests &pendingDelayTests() { return m_pending; }
    const TaskPool &delayTestPool() const { return m_delayTestPool; }
    int runningDelayTestJobs() const { return int(m_jobs.size()); }

private:
    // One run: its targets, and which of their pending keys it still holds
    // (each is let go when its measurement ends, all when the tests are
    // cancelled).
    struct DelayTestJob {
        DelayTestTargets targets;
        std::vector<bool> holds;
        bool cancelled = false;
    };

    std::optional<Group> findGroup(const QString &name) const;
    static bool isSpecialProxy(const QString &name);
    std::optional<QString> findFirstAvailableProxy(const Group &group) const;
    QString currentSelectedName(const QString &groupName) const;
    void syncRuleGroupProxyToGlobal(const QString &globalName);
    QCoro::Task<QList<Group>> fetchGroups();

    DelayTestTargets resolveDelayTestTargets(const QList<Proxy> &proxies, const QString &testUrl) const;
    QCoro::Task<bool> runDelayTests(QList<Proxy> proxies, QString testUrl);
    QCoro::Task<> runDelayTest(std::shared_ptr<DelayTestJob> job, qsizetype index);
    void armDelayBatch();

    ActionEnv &m_env;
    Actions &m_actions;
    TaskPool m_delayTestPool{TaskPool::kDefaultLimit};
    std::list<std::shared_ptr<DelayTestJob>> m_jobs;
    QMap<QString, QString> m_pendingRollback;
    PendingDelayTests m_pending;
    QList<Delay> m_waitingDelays;
    QList<DelayTestTarget> m_waitingReleases;
    std::unique_ptr<Timer> m_delayBatchTimer;
    // Set while a batch is written: other writes of the delay map (emptied
    // by a full setup or a new test address) drop the waiting results.
    bool m_writingBatch = false;
    cells::Subscription m_delayMapWatch;
    cells::Subscription m_coreStatusWatch;
};
