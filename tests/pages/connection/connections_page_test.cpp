/*
 * Checks connections from the pure rules for sorting, filtering and detail rows, through the list
 * controller and the row model, up to the whole page. A fake core answers reads through the seams,
 * and a fake clock moves polling and row exits by hand. On the page, a read or search leads to a
 * plan made off the main thread, which lands only if its inputs and rows still hold; settle waits
 * for that, and held planning lets a test choose the moment. A mirror that follows the model's
 * signals is compared with the model's own keys, so a wrong signal shows up as a difference.
 */
#include "pages/connection/connection_rules.h"
#include "pages/connection/connections_page.h"

#include "pagekit/lists/keyed_list_mirror.h"

#include "foundation/async.h"
#include "foundation/errors.h"
#include "foundation/masking.h"
#include "l10n/l10n.h"
#include "support/fake_clock.h"
#include "widgets/active_polling.h"

#include <QAbstractItemModelTester>
#include <QPromise>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

namespace {

// Only id, traffic and start time are required. The start is in milliseconds since the epoch, and
// the network is tcp throughout, so tests differ only in what they pass.
TrackerInfo conn(const QString &id, qint64 up, qint64 down, qint64 startMs, const QString &host = {},
                 const QStringList &chains = {}, const QString &process = {})
{
    TrackerInfo t;
    t.id = id;
    t.upload = up;
    t.download = down;
    t.start = DateTime::fromMillisecondsSinceEpoch(startMs, true);
    t.metadata.host = host;
    t.metadata.network = QStringLiteral("tcp");
    t.metadata.process = process;
    t.chains = chains;
    return t;
}

// Keeps the order of the list, so comparing the result checks both content and sorting.
QStringList ids(const QList<TrackerInfo> &infos)
{
    QStringList out;
    for (const TrackerInfo &t : infos)
        out << t.id;
    return out;
}

// A core that answers with its list, or fails when told to.
struct FakeCore {
    QList<TrackerInfo> list;
    bool fail = false;
    int reads = 0;
    int closeAlls = 0;
    QStringList closed;

    ConnectionsSeams seams()
    {
        ConnectionsSeams s;
        s.getConnections = [this]() -> QCoro::Task<QList<TrackerInfo>> {
            // Counted before the failure is thrown, so failed reads count too and a test can see
            // that polling went on.
            ++reads;
            if (fail)
                throwError(MessageException(QStringLiteral("core gone")));
            // A copy: the member itself would be moved out by co_return.
            QList<TrackerInfo> answer = list;
            co_return answer;
        };
        s.closeConnections = [this]() -> QCoro::Task<> {
            // The list is emptied as well, so a later read agrees with what was closed.
            ++closeAlls;
            list.clear();
            co_return;
        };
        s.closeConnection = [this](QString id) { return closeOne(std::move(id)); };
        s.developerMode = [] { return false; };
        s.copyText = [this](const QString &text) { copied << text; };
        s.toast = [this](const QString &text) { toasts << text; };
        return s;
    }
    QStringList copied, toasts;

    // The id is taken by value, because a coroutine keeps its value parameters in its own frame
    // while a reference could outlive the caller's string.
    QCoro::Task<> closeOne(QString id)
    {
        closed << id;
        QList<TrackerInfo> kept;
        // as_const keeps the loop from detaching a list whose data may be shared with an answer
        // already given.
        for (const TrackerInfo &t : std::as_const(list)) {
            if (t.id != id)
                kept << t;
        }
        list = kept;
        co_return;
    }
};

} // namespace

TEST(ConnectionRules, SortByTrafficThenNewestThenId)
{
    // a, b and c each total 10 bytes, so traffic only puts d with 100 first. Of the three, c
    // started last and comes next; a and b started together and fall back to their ids.
    const QList<TrackerInfo> in{conn(QStringLiteral("b"), 10, 0, 1000), conn(QStringLiteral("a"), 5, 5, 1000),
                                conn(QStringLiteral("c"), 0, 10, 2000), conn(QStringLiteral("d"), 100, 0, 0)};
    EXPECT_EQ(ids(connections::sortedByTraffic(in)), (QStringList{QStringLiteral("d"), QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b")}));
}

TEST(ConnectionRules, QueryWithSpacesAndWholeNameKeywords)
{
    TrackerInfo withIp = conn(QStringLiteral("1"), 0, 0, 0, QStringLiteral("example.org"));
    withIp.metadata.destinationIP = QStringLiteral("10.0.0.1");
    TrackerInfosState state;
    state.trackerInfos = {withIp};
    state.query = QStringLiteral(" example ");
    EXPECT_EQ(state.list().size(), 1); // host: the trimmed query
    state.query = QStringLiteral(" 10.0.0.1");
    EXPECT_EQ(state.list().size(), 0); // address: the untrimmed query
    state.query = QStringLiteral("10.0.0.1");
    EXPECT_EQ(state.list().size(), 1);

    state.query.clear();
    state.trackerInfos = {conn(QStringLiteral("a"), 0, 0, 0, {}, {QStringLiteral("ProxyA")}, QStringLiteral("chrome")),
                          conn(QStringLiteral("b"), 0, 0, 0, {}, {QStringLiteral("ProxyAB")}, QStringLiteral("chrome")),
                          conn(QStringLiteral("c"), 0, 0, 0, {}, {QStringLiteral("ProxyA")}, QStringLiteral("chromium"))};
    // Every keyword must match a whole name among the chains or the process. Row b fails because
    // ProxyAB is not ProxyA, and row c because chromium is not chrome.
    state.keywords = {QStringLiteral("ProxyA"), QStringLiteral("chrome")};
    EXPECT_EQ(ids(state.list()), QStringList{QStringLiteral("a")});
}

TEST(ConnectionRules, DetailRows)
{
    TrackerInfo t = conn(QStringLiteral("1"), 2048, 0, 1'700'000'000'000, QStringLiteral("example.org"));
    t.rule = QStringLiteral("DomainSuffix");
    t.rulePayload = QStringLiteral("example.org");
    // With uid 0 and no process name there is nothing to show, so the process row is left out, as
    // checked below.
    t.metadata.uid = 0;
    t.metadata.process = QString();
    t.metadata.sourceIP = QStringLiteral("192.168.1.2");
    t.metadata.remoteDestination = QStringLiteral(" 1.2.3.4 ");
    const auto sections = connections::detailSections(t, false);
    ASSERT_EQ(sections.size(), 3);
    const AppLocalizations &l = appLocalizations();
    QStringList basicLabels;
    for (const auto &row : sections[0].rows)
        basicLabels << row.label;
    EXPECT_FALSE(basicLabels.contains(l.process()));
    EXPECT_TRUE(basicLabels.contains(l.rule()));
    for (const auto &row : sections[0].rows) {
        // The payload follows the rule's name in parentheses.
        if (row.label == l.rule())
            EXPECT_EQ(row.value, QStringLiteral("DomainSuffix(example.org)"));
    }
    bool sourceSeen = false, remoteSeen = false;
    for (const auto &row : sections[1].rows) {
        if (row.label == l.source()) {
            sourceSeen = true;
            // The source address appears masked; the expected text comes from the same masking
            // function, so this test does not fix the mask's form.
            EXPECT_EQ(row.value, maskRemoteTarget(QStringLiteral("192.168.1.2")));
        }
        remoteSeen |= row.label == l.remoteDestination();
    }
    EXPECT_TRUE(sourceSeen);
    // The remote destination is set but hidden, since the second argument, developer mode, is
    // false here.
    EXPECT_FALSE(remoteSeen);
    // The chains row stays without chains.
    ASSERT_FALSE(sections[2].rows.isEmpty());
    EXPECT_TRUE(sections[2].rows.last().chains);

    bool remoteInDeveloperMode = false;
    const auto developerSections = connections::detailSections(t, true);
    // The field holds spaces around the address, and the expected value is the mask of the bare
    // address, so it is trimmed before masking.
    for (const auto &row : developerSections[1].rows)
        remoteInDeveloperMode |= row.label == l.remoteDestination() && row.value == maskRemoteTarget(QStringLiteral("1.2.3.4"));
    EXPECT_TRUE(remoteInDeveloperMode);

    t.metadata.uid = 501;
    const auto withUid = connections::detailSections(t, false);
    for (const auto &row : withUid[0].rows) {
        // With a uid and no process name, the row shows the uid alone in parentheses.
        if (row.label == l.process())
            EXPECT_EQ(row.value, QStringLiteral("(501)"));
    }
    // A port without a host gives an empty text and not a lone port.
    EXPECT_EQ(connections::endpointText(QString(), QStringLiteral("80")), QString());
}

TEST(ConnectionRules, ControllerPublishesOnlyChangedStates)
{
    TrackerInfoListController controller;
    int published = 0;
    QObject::connect(&controller, &TrackerInfoListController::stateChanged, [&] { ++published; });
    controller.setTrackerInfos({conn(QStringLiteral("a"), 1, 1, 0)});
    // Equal content in a newly built list is no change, so nothing is published for it.
    controller.setTrackerInfos({conn(QStringLiteral("a"), 1, 1, 0)});
    EXPECT_EQ(published, 1);
    controller.setTrackerInfos({conn(QStringLiteral("a"), 1, 2, 0)});
    // The query and the keywords are already empty, so neither call publishes. The two signals
    // come from the first list and from the download going from 1 to 2.
    controller.search(QString());
    controller.updateKeywords({});
    EXPECT_EQ(published, 2);
}

namespace {

// Planning held until the test lets it run: the rows can change meanwhile.
struct HeldPlanning {
    struct Job {
        std::function<void()> work;
        // QPromise can only be moved, while a QList copies its elements when it detaches; the
        // shared pointer makes a job copyable.
        std::shared_ptr<QPromise<void>> done;
    };
    QList<Job> held;
    int ran = 0;

    std::function<QFuture<void>(std::function<void()>)> runner()
    {
        return [this](std::function<void()> work) {
            auto done = std::make_shared<QPromise<void>>();
            // The future must be running and not finished when the page gets it, and it stays so
            // until release finishes the promise.
            done->start();
            held.append({std::move(work), done});
            return done->future();
        };
    }
    // Runs the oldest held job on a pool thread and reports it done.
    void release()
    {
        // An ASSERT ends only this function, so the test that called release goes on after the
        // failure.
        ASSERT_FALSE(held.isEmpty());
        // Taken off the list before it runs, so held then contains only jobs still waiting,
        // including one added in response to this result.
        Job job = held.takeFirst();
        QtConcurrent::run(job.work).waitForFinished();
        ++ran;
        // Finished only after the work has ended, so whoever waits on the future never sees a
        // half-made plan.
        job.done->finish();
    }
};

// The keys of the rows that are not leaving.
QStringList stayingKeys(const KeyedListModel &model)
{
    QStringList out;
    // Leaving rows stay among the entries until their exit ends, so they have to be skipped to
    // compare with the shown list.
    for (const KeyedEntry &e : model.entries())
        if (!e.removing)
            out << e.key;
    return out;
}

} // namespace

// Members are destroyed in reverse order: the mirror and the tester go before the page whose model
// they watch, and the page goes before the core that its seams point to.
class ConnectionsPageTest : public ::testing::Test {
protected:
    FakeClock clock;
    FakeCore core;
    std::unique_ptr<ConnectionsPage> page;
    std::unique_ptr<QAbstractItemModelTester> tester;
    std::unique_ptr<KeyedListMirror> mirror;

    void SetUp() override
    {
        // b has more traffic than a, so the sorted page shows them in the opposite order to the
        // core's list.
        core.list = {conn(QStringLiteral("a"), 1, 0, 1000), conn(QStringLiteral("b"), 9, 0, 1000)};
        makePage(core.seams());
    }
    void makePage(ConnectionsSeams seams)
    {
        // The mirror and the tester watch the old page's model, so both are dropped before that
        // page is replaced.
        mirror.reset();
        tester.reset();
        page = std::make_unique<ConnectionsPage>(std::move(seams));
        // Fatal mode stops the run at the first breach of the item model contract, close to the
        // change that caused it.
        tester = std::make_unique<QAbstractItemModelTester>(page->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        mirror = std::make_unique<KeyedListMirror>(page->model());
    }
    // A page whose planning waits for the test, shown with its first list.
    void attachHeld(HeldPlanning &planning)
    {
        ConnectionsSeams seams = core.seams();
        seams.runPlanning = planning.runner();
        makePage(seams);
        page->setAttached(true);
        // Attaching has started a read and with it one held plan. It must be released before
        // settle, which would otherwise wait until its time runs out.
        planning.release();
        settle();
    }
    // Waits for the list being worked out on the pool thread to land.
    void settle() { ASSERT_TRUE(QTest::qWaitFor([this] { return !page->planning(); }, 10000)); }
};

TEST_F(ConnectionsPageTest, PollsEverySecondWhileShownAndReadsAtOnceOnReturn)
{
    EXPECT_EQ(core.reads, 0);
    page->setAttached(true);
    // The first read comes with attaching and does not wait for the first second to pass.
    EXPECT_EQ(core.reads, 1);
    settle();
    EXPECT_EQ(ids(page->shown()), (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
    clock.advance(1000);
    EXPECT_EQ(core.reads, 2);

    page->setPageActive(false);
    clock.advance(5000);
    // Five seconds pass without a read while the page is not active, and those missed polls are
    // not made up for later: returning costs one read.
    EXPECT_EQ(core.reads, 2);
    page->setPageActive(true);
    EXPECT_EQ(core.reads, 3);

    // Being in the foreground is a separate condition from being active; losing either one stops
    // the polling.
    page->setForeground(false);
    clock.advance(3000);
    EXPECT_EQ(core.reads, 3);
    page->setForeground(true);
    EXPECT_EQ(core.reads, 4);
}

TEST_F(ConnectionsPageTest, FailedReadKeepsTheListAndPollingGoesOn)
{
    page->setAttached(true);
    settle();
    ASSERT_EQ(page->shown().size(), 2);
    core.fail = true;
    // Two separate seconds give two failed reads, which shows that the first failure did not stop
    // the timer. With the read on attaching this makes 3.
    clock.advance(1000);
    clock.advance(1000);
    EXPECT_EQ(core.reads, 3);
    settle();
    EXPECT_EQ(page->shown().size(), 2);
    core.fail = false;
    // With 50 bytes c ranks above b with 9, so finding it first proves that the new list has
    // landed.
    core.list.append(conn(QStringLiteral("c"), 50, 0, 0));
    clock.advance(1000);
    settle();
    EXPECT_EQ(ids(page->shown()).first(), QStringLiteral("c"));
}

TEST_F(ConnectionsPageTest, SearchKeywordsBlockAndCloseAll)
{
    page->setAttached(true);
    settle();
    page->search(QStringLiteral("nothing matches"));
    settle();
    EXPECT_TRUE(page->empty());
    page->search(QString());
    settle();
    EXPECT_EQ(page->shownCount(), 2);

    page->block(QStringLiteral("b"));
    EXPECT_EQ(core.closed, QStringList{QStringLiteral("b")});
    settle();
    // The clock has not moved since the call, so the row leaves the shown list without waiting for
    // the next poll.
    EXPECT_EQ(ids(page->shown()), QStringList{QStringLiteral("a")});
    // The gone row leaves after its exit.
    EXPECT_EQ(page->keyedModel().rowCount(), 2);
    // 300 ms is the length of an exit; until it is over the model still counts the leaving row.
    clock.advance(300);
    EXPECT_EQ(page->keyedModel().rowCount(), 1);

    page->closeAll();
    EXPECT_EQ(core.closeAlls, 1);
    settle();
    EXPECT_TRUE(page->empty());
}

TEST_F(ConnectionsPageTest, CopyShowsTheToast)
{
    page->copy(QStringLiteral("ex***.org"));
    // The text is copied exactly as passed in, mask included.
    EXPECT_EQ(core.copied, QStringList{QStringLiteral("ex***.org")});
    EXPECT_EQ(core.toasts, QStringList{appLocalizations().copySuccess()});
}

// The list the page shows after its empty state is a new list: its rows are
// at rest (none grows in from zero height, which would lay out every row of
// a long list at once); rows that come later grow in.
TEST_F(ConnectionsPageTest, AListAfterTheEmptyStateStartsAtRest)
{
    QAbstractItemModel *model = page->model();
    // Collects the keys of rows marked as entering, read through the plain item model interface as
    // a view would.
    auto entering = [model]() {
        QStringList out;
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->index(row, 0).data(KeyedListModel::Entering).toBool())
                out << model->index(row, 0).data(KeyedListModel::Key).toString();
        return out;
    };
    page->setAttached(true);
    settle();
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_TRUE(entering().isEmpty());

    core.list.append(conn(QStringLiteral("c"), 50, 0, 0));
    clock.advance(1000);
    settle();
    // Only the added row enters; a and b were already there and stay at rest.
    EXPECT_EQ(entering(), QStringList{QStringLiteral("c")});

    // Nothing matches: the empty state, and no leaving rows kept.
    page->search(QStringLiteral("nothing matches"));
    settle();
    EXPECT_TRUE(page->empty());
    // Checked without moving the clock: the rows go at once and do not run their exits.
    EXPECT_EQ(model->rowCount(), 0);
    // Lets polls run during the empty state, to show that they do not bring rows back while the
    // search still matches nothing.
    clock.advance(1000);
    settle();
    page->search(QString());
    settle();
    // All three rows return together and none is entering, c included, although it did grow in
    // when it first came.
    ASSERT_EQ(model->rowCount(), 3);
    EXPECT_TRUE(entering().isEmpty());
}


// A plan made from rows that change before it lands (an exit ends) is never
// applied: it is made again from the rows as they are, and that one lands.
TEST_F(ConnectionsPageTest, PlanMadeFromRowsThatChangedIsMadeAgain)
{
    HeldPlanning planning;
    attachHeld(planning);
    ASSERT_EQ(page->keyedModel().keys(), (QStringList{QStringLiteral("b"), QStringLiteral("a")}));

    // a goes: it leaves over 300 ms.
    core.list = {conn(QStringLiteral("b"), 9, 0, 1000)};
    fireAndForget(page->refresh());
    planning.release();
    settle();
    // The plan has landed, yet a is still in the model because its exit has only begun.
    ASSERT_EQ(page->keyedModel().keys(), (QStringList{QStringLiteral("b"), QStringLiteral("a")}));

    // The next list is planned while a is still leaving; a's exit ends
    // before the plan arrives.
    core.list = {conn(QStringLiteral("c"), 50, 0, 1000), conn(QStringLiteral("b"), 9, 0, 1000)};
    fireAndForget(page->refresh());
    // The third plan is now held, made from rows that still include the leaving a.
    ASSERT_EQ(planning.held.size(), 1);
    // The exit ends and a is removed while the plan is held, so the plan no longer fits the rows.
    clock.advance(300);
    ASSERT_EQ(page->keyedModel().keys(), QStringList{QStringLiteral("b")});
    const QStringList before = mirror->rows;
    planning.release();
    // Lets the page handle the finished job, so the checks below see how it dealt with the
    // outdated plan.
    FakeClock::flush();
    // Dropped, not applied: planned again from the rows without a.
    EXPECT_EQ(mirror->rows, before);
    EXPECT_TRUE(page->planning());
    ASSERT_EQ(planning.held.size(), 1);
    planning.release();
    settle();
    // Four runs: the first list, the one in which a leaves, the dropped plan and its replacement.
    EXPECT_EQ(planning.ran, 4);
    EXPECT_EQ(page->keyedModel().keys(), (QStringList{QStringLiteral("c"), QStringLiteral("b")}));
    EXPECT_EQ(mirror->rows, page->keyedModel().keys());
    EXPECT_EQ(ids(page->shown()), (QStringList{QStringLiteral("c"), QStringLiteral("b")}));
}

// One plan at a time: reads and searches that come while one is worked out
// supersede it, and only the newest inputs land.
TEST_F(ConnectionsPageTest, NewerInputsSupersedeThePlanInTheWorks)
{
    HeldPlanning planning;
    attachHeld(planning);

    // Created after the first list has been shown, so the count covers only the updates below.
    QSignalSpy shown(page.get(), &ConnectionsPage::shownChanged);
    for (int k = 0; k < 3; ++k) {
        // Upload grows with k, from 100 for n0 to 102 for n2, so the expected order is the reverse
        // of the order of arrival.
        core.list.append(conn(QStringLiteral("n%1").arg(k), 100 + k, 0, 1000, QStringLiteral("new.example.org")));
        fireAndForget(page->refresh());
    }
    page->search(QStringLiteral("new"));
    // Three reads and a search have come, yet one job is held: newer inputs wait for the running
    // plan and do not start plans of their own.
    EXPECT_EQ(planning.held.size(), 1);
    planning.release(); // made from the first read only: dropped
    FakeClock::flush();
    EXPECT_EQ(shown.count(), 0);
    ASSERT_EQ(planning.held.size(), 1);
    planning.release();
    settle();
    // One signal for all four inputs, since the dropped plan never reached the shown list.
    EXPECT_EQ(shown.count(), 1);
    const QStringList newest{QStringLiteral("n2"), QStringLiteral("n1"), QStringLiteral("n0")};
    EXPECT_EQ(ids(page->shown()), newest);
    // a and b do not match the search and may still be leaving, so only the staying rows are
    // compared with the list.
    EXPECT_EQ(stayingKeys(page->keyedModel()), newest);
    EXPECT_EQ(mirror->rows, page->keyedModel().keys());
}

// Polls, searches and exits in any order on the real pool: once the page
// settles, its rows are the sorted, filtered newest list, and a view that
// followed the signals holds them.
TEST_F(ConnectionsPageTest, RapidUpdatesEndInTheNewestSortedFilteredList)
{
    // A fixed seed repeats the same choices in each run; only the timing of the pool threads
    // differs.
    QRandomGenerator random(23);
    QList<TrackerInfo> list;
    int next = 0;
    // The empty query is listed twice, so half of the picks clear the filter and rows often come
    // back.
    const QStringList queries{QString(), QString(), QStringLiteral("h1"), QStringLiteral("example")};
    page->setAttached(true);
    for (int round = 0; round < 60; ++round) {
        // The upper bound is excluded, so a round has one to four updates, which follow each other
        // without waiting for a plan to land.
        for (int burst = int(random.bounded(1, 5)); burst > 0; --burst) {
            QList<TrackerInfo> now;
            for (const TrackerInfo &t : std::as_const(list))
                if (random.bounded(6) != 0)
                    now << t;
            for (TrackerInfo &t : now)
                if (random.bounded(4) == 0)
                    t.download += random.bounded(1, 1000);
            for (int k = int(random.bounded(8)); k > 0; --k) {
                // Numbers are never used twice, so a key always means the same connection. With
                // hosts h0 to h12, the query h1 matches h1, h10, h11 and h12.
                const int i = next++;
                now << conn(QStringLiteral("k%1").arg(i), random.bounded(100), random.bounded(1000), 1000 + i,
                            QStringLiteral("h%1.example.org").arg(i % 13));
            }
            list = now;
            core.list = now;
            fireAndForget(page->refresh());
            if (random.bounded(5) == 0)
                page->search(queries[int(random.bounded(int(queries.size())))]);
            if (random.bounded(3) == 0)
                clock.advance(int(random.bounded(400)));
        }
        settle();
        // The expected list is worked out directly with the same sorting and filtering rules,
        // without plans or threads, so a difference points to how the page applied them.
        TrackerInfosState want;
        want.trackerInfos = connections::sortedByTraffic(list);
        want.query = page->query();
        ASSERT_EQ(ids(page->shown()), ids(want.list())) << round;
        ASSERT_EQ(stayingKeys(page->keyedModel()), ids(page->shown())) << round;
        ASSERT_EQ(mirror->rows, page->keyedModel().keys()) << round;
    }
}

// The tester and the probe take the model's address, so they are declared after it and destroyed
// before it.
class ConnectionListModelTest : public ::testing::Test {
protected:
    FakeClock clock;
    ConnectionListModel model;
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
    KeyedListMirror probe{&model};

    // Looks the row up by key, since rows move. An unknown key gives an invalid QVariant, which
    // reads as an empty text or false.
    QVariant role(const QString &key, int r)
    {
        const int row = int(model.keys().indexOf(key));
        return row < 0 ? QVariant() : model.data(model.index(row), r);
    }
    // Started 30 seconds ago on the fake clock, so the connection is still under a minute old and
    // its age text changes only when a test moves the clock.
    TrackerInfo young(const QString &id, qint64 down, const QString &host = QStringLiteral("example.org"))
    {
        return conn(id, 1, down, clock.nowMs() - 30'000, host, {QStringLiteral("Proxy")});
    }
};

TEST_F(ConnectionListModelTest, RowsShowTheConnectionTexts)
{
    TrackerInfo a = conn(QStringLiteral("a"), 2048, 1 << 20, 1'699'000'000'000, QStringLiteral("www.example.org"),
                         {QStringLiteral("HK 01"), QStringLiteral("Pick")});
    a.metadata.destinationIP = QStringLiteral("93.184.216.34");
    a.metadata.destinationPort = QStringLiteral("443");
    model.setConnections({a});
    // Compared with the rule functions and not with literal texts, so the test checks which text
    // goes to which role and leaves the wording to the rules.
    EXPECT_EQ(role(QStringLiteral("a"), ConnectionListModel::Title).toString(), TrackerInfoExt::desc(a));
    EXPECT_EQ(role(QStringLiteral("a"), ConnectionListModel::Subtitle).toString(), connections::rowSubtitle(a));
    EXPECT_EQ(role(QStringLiteral("a"), ConnectionListModel::Chains).toStringList(), a.chains);
    EXPECT_EQ(model.roleNames().value(ConnectionListModel::Title), QByteArray("title"));
}

// Each update announces the rows whose shown texts changed, with the roles
// that changed; rows that only moved or stayed are not announced.
TEST_F(ConnectionListModelTest, UpdatesAnnounceOnlyChangedRowsAndRoles)
{
    const QList<TrackerInfo> before{young(QStringLiteral("a"), 30), young(QStringLiteral("b"), 20), young(QStringLiteral("c"), 10),
                                    young(QStringLiteral("d"), 5)};
    model.setConnections(before);
    struct Case {
        const char *name;
        std::function<void(QList<TrackerInfo> &)> change;
        // Row key to the roles announced for it; an empty map means that no row may be announced.
        QMap<QString, QList<int>> announced;
    };
    // Each case changes one thing. Traffic shows in the subtitle, the host in the title and the
    // chains in their own role, while the process name shows in none of them.
    const QList<Case> cases{
        {"traffic", [](QList<TrackerInfo> &l) { l[1].download += 100; }, {{QStringLiteral("b"), {ConnectionListModel::Subtitle}}}},
        {"chains", [](QList<TrackerInfo> &l) { l[2].chains = {QStringLiteral("DIRECT")}; }, {{QStringLiteral("c"), {ConnectionListModel::Chains}}}},
        {"host", [](QList<TrackerInfo> &l) { l[0].metadata.host = QStringLiteral("other.org"); }, {{QStringLiteral("a"), {ConnectionListModel::Title}}}},
        {"a field the row does not show", [](QList<TrackerInfo> &l) { l[3].metadata.process = QStringLiteral("curl"); }, {}},
        {"moved only", [](QList<TrackerInfo> &l) { l.move(1, 0); }, {}},
        // The last-row flag moves with the end of the list.
        {"last row moved up", [](QList<TrackerInfo> &l) { l.move(3, 0); },
         {{QStringLiteral("d"), {KeyedListModel::Last}}, {QStringLiteral("c"), {KeyedListModel::Last}}}},
    };
    for (const Case &c : cases) {
        QList<TrackerInfo> next = before;
        c.change(next);
        // Goes back to the common start, so one case's changes do not reach the next; the record
        // is then cleared, because this step announces changes too.
        model.setConnections(before);
        probe.changed.clear();
        model.setConnections(next);
        EXPECT_EQ(probe.changed, c.announced) << c.name;
        EXPECT_EQ(probe.rows, model.keys()) << c.name;
        QStringList ids;
        for (const TrackerInfo &t : next)
            ids << t.id;
        // The model keeps the order it is given and does not sort, which is what lets the move
        // cases work.
        EXPECT_EQ(model.keys(), ids) << c.name;
    }
}

TEST_F(ConnectionListModelTest, LeavingRowKeepsItsTextsUntilItHasGone)
{
    const TrackerInfo a = young(QStringLiteral("a"), 30, QStringLiteral("a.example.org"));
    const TrackerInfo b = young(QStringLiteral("b"), 20, QStringLiteral("b.example.org"));
    model.setConnections({a, b});
    model.setConnections({a});
    EXPECT_TRUE(role(QStringLiteral("b"), KeyedListModel::Removing).toBool());
    // b is no longer in the given list, so its text has to come from what the model kept for the
    // leaving row.
    EXPECT_EQ(role(QStringLiteral("b"), ConnectionListModel::Title).toString(), TrackerInfoExt::desc(b));
    clock.advance(KeyedListModel::kDefaultDurationMs);
    EXPECT_EQ(model.keys(), QStringList{QStringLiteral("a")});
    // Back later: a new row with its new texts.
    TrackerInfo b2 = b;
    b2.metadata.host = QStringLiteral("c.example.org");
    model.setConnections({a, b2});
    // The earlier row had gone completely, so the same id counts as a new row and grows in again.
    EXPECT_TRUE(role(QStringLiteral("b"), KeyedListModel::Entering).toBool());
    EXPECT_EQ(role(QStringLiteral("b"), ConnectionListModel::Title).toString(), TrackerInfoExt::desc(b2));
    EXPECT_EQ(probe.rows, model.keys());
}

// The age in the second line moves with time: a row whose line was read is
// announced once its age text differs, and no other row.
TEST_F(ConnectionListModelTest, AgeIsAnnouncedWhereItWasReadAndChanged)
{
    const QList<TrackerInfo> list{young(QStringLiteral("a"), 30), young(QStringLiteral("b"), 20)};
    model.setConnections(list);
    // Only a's line is read. b's age changes just as much later on, but nobody has read it, so it
    // is not announced.
    const QString first = role(QStringLiteral("a"), ConnectionListModel::Subtitle).toString();
    // 30 s at the start plus 10 s makes 40 s, so the age text stays the same and nothing is
    // announced.
    clock.advance(10'000); // still under a minute
    probe.changed.clear();
    model.setConnections(list);
    EXPECT_TRUE(probe.changed.isEmpty());
    // 40 s plus 30 s makes 70 s, past the minute at which the text changes.
    clock.advance(30'000); // a minute old now
    model.setConnections(list);
    EXPECT_EQ(probe.changed, (QMap<QString, QList<int>>{{QStringLiteral("a"), {ConnectionListModel::Subtitle}}}));
    const QString later = role(QStringLiteral("a"), ConnectionListModel::Subtitle).toString();
    EXPECT_NE(later, first);
    EXPECT_EQ(later, connections::rowSubtitle(list[0]));
    // The new text has been read and no time has passed, so setting the same list again stays
    // silent.
    probe.changed.clear();
    model.setConnections(list);
    EXPECT_TRUE(probe.changed.isEmpty());
}

TEST(ConnectionRules, SortingLeavesASharedListAlone)
{
    const QList<TrackerInfo> in{conn(QStringLiteral("a"), 1, 0, 0), conn(QStringLiteral("b"), 5, 0, 0), conn(QStringLiteral("c"), 3, 0, 0)};
    // Copying a QList shares its data, so a sort working directly on that storage would also
    // reorder the first list.
    const QList<TrackerInfo> copy = in;
    EXPECT_EQ(ids(connections::sortedByTraffic(copy)), (QStringList{QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a")}));
    EXPECT_EQ(ids(in), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    QList<TrackerInfo> own = in;
    // Gives this list storage of its own before it is moved in, so both an unshared and a shared
    // list are sorted here with the same result.
    own.detach();
    EXPECT_EQ(ids(connections::sortedByTraffic(std::move(own))), (QStringList{QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a")}));
}

// A poll's plan holds the very list the page shows, not a copy of every
// connection in it; the rows still read their texts from it.
TEST_F(ConnectionListModelTest, PlanSharesTheListItIsGiven)
{
    model.setConnections({young(QStringLiteral("a"), 1), young(QStringLiteral("b"), 2)});
    const QList<TrackerInfo> shown{young(QStringLiteral("a"), 5), young(QStringLiteral("c"), 3)};
    ConnectionListModel::Plan plan = ConnectionListModel::plan(model.snapshot(), shown);
    // The same data address means that the storage is shared; equal content alone would not show
    // it.
    EXPECT_EQ(plan.shown.constData(), shown.constData());
    // apply reports whether the plan was taken. The rows have not changed since the snapshot, so
    // it must be.
    ASSERT_TRUE(model.apply(std::move(plan)));
    // Carries out whatever part of the plan is left, so that row c is certain to be there when its
    // title is read.
    model.finishApplying();
    EXPECT_EQ(role(QStringLiteral("c"), ConnectionListModel::Title).toString(), TrackerInfoExt::desc(shown[1]));
}

// Polls carried out a few moves and inserts at a time, with more polls and
// time passing in between: a following view holds the rows after every
// slice, every row it holds can be read, and once carried out each row shows
// what a model made from scratch from the same list shows.
TEST_F(ConnectionListModelTest, SlicedPollsShowWhatAFreshModelShows)
{
    QRandomGenerator random(41);
    // Three steps per slice are far fewer than many of the updates need, so they stay half done
    // between calls.
    model.setStepsPerSlice(3);
    QList<TrackerInfo> list;
    int next = 0;
    for (int round = 0; round < 80; ++round) {
        QList<TrackerInfo> now;
        for (const TrackerInfo &t : std::as_const(list))
            if (random.bounded(10) != 0)
                now << t;
        for (TrackerInfo &t : now)
            if (random.bounded(3) == 0)
                t.download += random.bounded(1, 5000);
        for (int k = int(random.bounded(12)); k > 0; --k) {
            const int i = next++;
            now << young(QStringLiteral("c%1").arg(i), random.bounded(5000), QStringLiteral("h%1.example.org").arg(i % 7));
        }
        // Sorted after the traffic has grown, so a poll brings moves along with the inserts and
        // removals.
        list = connections::sortedByTraffic(now);
        model.setConnections(list);
        // Zero to four slices, so the next poll often arrives while the last one is still being
        // carried out.
        for (int k = int(random.bounded(5)); k > 0; --k) {
            model.applyMore();
            ASSERT_EQ(probe.rows, model.keys()) << round;
            // Leaving rows and rows in the middle of an update are read too; an empty title would
            // mean that a row had lost its connection.
            for (int row = 0; row < model.rowCount(); ++row)
                ASSERT_FALSE(model.data(model.index(row), ConnectionListModel::Title).toString().isEmpty()) << round;
        }
        if (random.bounded(4) == 0)
            clock.advance(int(random.bounded(400)));
        // About two rounds in three skip the full comparison, so unfinished polls can pile up
        // before it is made.
        if (random.bounded(3) != 0)
            continue;
        model.finishApplying();
        // Built without slices or history, on the same clock, so its age texts match those of the
        // long-used model.
        ConnectionListModel fresh;
        fresh.setConnections(list);
        ASSERT_EQ(stayingKeys(model), fresh.keys()) << round;
        // row walks all rows while at counts only the staying ones, because the fresh model has no
        // leaving rows. With a leaving row at 1, row 2 is compared with fresh row 1.
        for (int row = 0, at = 0; row < model.rowCount(); ++row) {
            if (model.entries()[row].removing)
                continue;
            for (int r : {ConnectionListModel::Title, ConnectionListModel::Subtitle, ConnectionListModel::Chains})
                ASSERT_EQ(model.data(model.index(row), r), fresh.data(fresh.index(at), r)) << round << " row " << row;
            ++at;
        }
    }
}
