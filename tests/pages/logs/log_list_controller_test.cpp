/*
 * Tests the log page from the numbering of single lines up to the exported file. Lines enter a
 * bounded list, get stream numbers in a snapshot, pass to a controller that holds and filters
 * them, and reach the view as model rows. The page tests run that whole path: the shared source
 * must be set before a page is built, and the fake clock must move on 300 ms before new lines
 * show. The scripted picker and the recording UI register themselves globally while they live, so
 * their scope decides which export they serve.
 */
#include "pages/logs/log_list_controller.h"
#include "pages/logs/logs_page_model.h"

#include "common/global_state.h"
#include "foundation/utils.h"
#include "providers/logs.h"
#include "support/fake_clock.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

// With the default time, two lines of the same payload and level have equal contents, so tests can
// check that lines are told apart by number and not by value.
Log line(const QString &payload, LogLevel level = LogLevel::info, const QString &time = "2024-05-01 10:00:00")
{
    Log log;
    log.logLevel = level;
    log.payload = payload;
    log.dateTime = time;
    return log;
}

QStringList payloads(const QList<Log> &logs)
{
    QStringList out;
    for (const auto &log : logs)
        out.append(log.payload);
    return out;
}

// Reads the lines through their positions, while payloads(state().list()) goes through the state's
// own filter; the filter test compares the two ways.
QStringList shownPayloads(const LogListController &c)
{
    QStringList out;
    for (qint64 position : c.shownPositions())
        out.append(c.lineAt(position).log.payload);
    return out;
}

// A bounded list of capacity lines and its numbering, as the page sees it.
struct BoundedLog {
    explicit BoundedLog(qsizetype capacity) : list(capacity) {}
    // append() gives back a new list, which has to be assigned; at capacity the oldest line drops
    // out.
    void add(const QString &payload, LogLevel level = LogLevel::info) { list = list.append(line(payload, level)); }
    // Not const, because the numbering remembers how far the stream has come. One numbering must
    // serve the list for its whole life.
    LogSnapshot snapshot() { return numbering.number(list); }
    FixedList<Log> list;
    LogNumbering numbering;
};

} // namespace

TEST(LogNumbering, NumbersFollowTheStreamAndGoOnAfterAFreshList)
{
    FixedList<Log> list(3);
    LogNumbering numbering;
    for (int i = 0; i < 5; ++i)
        list = list.append(line(QString::number(i)));
    // Five lines into a capacity of three drop "0" and "1", so the remaining lines keep the
    // numbers 2, 3 and 4.
    const LogSnapshot first = numbering.number(list);
    ASSERT_EQ(first.size(), 3);
    EXPECT_EQ(first.seqAt(0), 2);
    EXPECT_EQ(first.seqAt(2), 4);
    EXPECT_EQ(first.at(0).payload, "2");

    FixedList<Log> fresh(3); // a full setup starts the log afresh
    fresh = fresh.append(line("after"));
    const LogSnapshot second = numbering.number(fresh);
    ASSERT_EQ(second.size(), 1);
    // The fresh list goes on at 5, after the last number 4. Starting again at 0 would make new
    // lines look like ones already seen.
    EXPECT_EQ(second.seqAt(0), 5);
}

TEST(LogListController, PausedKeepsDroppedLinesInPlaceAndAppendsNewOnes)
{
    BoundedLog log(4);
    for (const char *p : {"a", "b", "c", "d"})
        log.add(p);
    LogListController c;
    c.setLogs(log.snapshot());
    c.setAutoScrollToEnd(false);

    log.add("e");
    log.add("f"); // the bounded list now holds c d e f
    c.setLogs(log.snapshot());
    // Held are the numbers 0 to 3 and the snapshot brings 2 to 5. The overlap c d is taken once, a
    // b stay in front, and e f are appended.
    EXPECT_EQ(payloads(c.state().logs), (QStringList{"a", "b", "c", "d", "e", "f"}));
    EXPECT_EQ(payloads(log.list.list()), (QStringList{"c", "d", "e", "f"}));

    // Lines equal in value are still told apart by their place in the stream.
    log.add("a");
    c.setLogs(log.snapshot());
    // The new "a" has number 6 and the old one 0. Matching by value would mistake one for the
    // other.
    EXPECT_EQ(payloads(c.state().logs), (QStringList{"a", "b", "c", "d", "e", "f", "a"}));

    // Resuming shows exactly the current bounded list.
    c.resumeAutoScrollToEnd(log.snapshot());
    EXPECT_TRUE(c.state().autoScrollToEnd);
    EXPECT_EQ(payloads(c.state().logs), (QStringList{"d", "e", "f", "a"}));

    // Following takes each list as it is.
    log.add("g");
    c.setLogs(log.snapshot());
    EXPECT_EQ(payloads(c.state().logs), (QStringList{"e", "f", "a", "g"}));
}

// Each payload is the line's own stream number, so the first and last payloads show which stretch
// of the stream is held.
TEST(LogListController, PausedListStopsGrowingAtTenThousandLines)
{
    BoundedLog log(Logs::kCapacity);
    for (int i = 0; i < Logs::kCapacity; ++i)
        log.add(QString::number(i));
    LogListController c;
    c.setLogs(log.snapshot());
    c.setAutoScrollToEnd(false);
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 3000; ++i)
            log.add(QString::number(Logs::kCapacity + round * 3000 + i));
        c.setLogs(log.snapshot());
    }
    ASSERT_EQ(c.state().logs.size(), kRetainedHeadLimit);
    EXPECT_EQ(c.state().logs.first().payload, "0");
    // Numbers start at 0, so an unbroken list cut at the limit ends at the limit minus one. The
    // lines beyond it in the last round are left out, and the oldest are kept.
    EXPECT_EQ(c.state().logs.last().payload, QString::number(kRetainedHeadLimit - 1));

    // Full: newer lines are not added while paused.
    log.add("newest");
    c.setLogs(log.snapshot());
    EXPECT_EQ(c.state().logs.last().payload, QString::number(kRetainedHeadLimit - 1));

    // Resuming lets go of the retained lines and takes the bounded list, which also brings in
    // "newest", refused while the paused list was full.
    c.resumeAutoScrollToEnd(log.snapshot());
    EXPECT_EQ(c.state().logs.size(), Logs::kCapacity);
    EXPECT_EQ(c.state().logs.last().payload, "newest");
}

TEST(LogListController, PublishesOnlyChangedStates)
{
    LogListController c;
    int published = 0;
    QObject::connect(&c, &LogListController::stateChanged, [&] { ++published; });
    // These four calls set what a new controller already has, following included, so nothing may
    // be published.
    c.setLogs({});
    c.search("");
    c.updateKeywords({});
    c.setAutoScrollToEnd(true);
    EXPECT_EQ(published, 0);

    c.search("x");
    c.search("x");
    c.updateKeywords({"error"});
    c.updateKeywords({"error"});
    c.setAutoScrollToEnd(false);
    c.setAutoScrollToEnd(false);
    // One for the query, one for the keywords and one for the flag; each repeated call is silent.
    EXPECT_EQ(published, 3);
    // Search and keywords keep the state and the flag.
    EXPECT_FALSE(c.state().autoScrollToEnd);
    EXPECT_EQ(c.state().query, "x");

    // The same list again changes nothing.
    BoundedLog log(3);
    log.add("a");
    c.setLogs(log.snapshot());
    EXPECT_EQ(published, 4);
    // The snapshot is made anew here, but the unchanged list gets the same numbers, so the
    // controller sees no change.
    c.setLogs(log.snapshot());
    EXPECT_EQ(published, 4);
}

TEST(LogListController, FiltersByLevelKeywordsAndQuery)
{
    BoundedLog log(5);
    log.add("Dial example.com ok", LogLevel::info);
    log.add("Slow answer", LogLevel::warning);
    log.add("Refused by peer", LogLevel::error);
    log.add("warn: odd value", LogLevel::debug);
    log.add("Another failure", LogLevel::error);
    struct Case {
        const char *name;
        QStringList keywords;
        QString query;
        QStringList shown;
    };
    // A line must match each keyword and has a single level, so "error" together with "info" shows
    // nothing. The query ignores case and also looks at the level's name: "warn" finds "Slow
    // answer" through its level and "warn: odd value" through its text.
    const Case cases[] = {
        {"none", {}, "", {"Dial example.com ok", "Slow answer", "Refused by peer", "warn: odd value", "Another failure"}},
        {"one level keyword", {"error"}, "", {"Refused by peer", "Another failure"}},
        {"two level keywords show nothing", {"error", "info"}, "", {}},
        {"warn through the level name", {}, "warn", {"Slow answer", "warn: odd value"}},
        {"query in any case", {}, "REFUSED", {"Refused by peer"}},
        {"query before masking", {}, "example.com", {"Dial example.com ok"}},
        {"keyword and query", {"error"}, "another", {"Another failure"}},
        {"no match", {}, "nothing here", {}},
    };
    for (const Case &k : cases) {
        // Each case gets its own controller, so no keyword or query is carried over from the case
        // before.
        LogListController c;
        c.setLogs(log.snapshot());
        c.updateKeywords(k.keywords);
        c.search(k.query);
        EXPECT_EQ(shownPayloads(c), k.shown) << k.name;
        // The same lines as the state's own filter.
        EXPECT_EQ(payloads(c.state().list()), k.shown) << k.name;
    }
}

// When a filter narrows the one before it, the lines already shown are the only ones that can
// still pass. Any other change needs all held lines tested again.
TEST(LogFilter, NarrowsOnlyWhenEveryLineItPassesPassedBefore)
{
    struct Case {
        QStringList keywordsBefore;
        QString queryBefore;
        QStringList keywords;
        QString query;
        bool narrows;
    };
    // The new query must contain the old one, in any case and at any place: "st" to "host"
    // narrows, "ab" to "ba" does not. The new keywords must include all the old ones, and both
    // conditions must hold together.
    const Case cases[] = {
        {{}, "", {}, "h", true},          {{}, "ho", {}, "hos", true},      {{}, "host", {}, "HOST1", true},
        {{}, "st", {}, "host", true},     {{}, "host", {}, "hos", false},   {{}, "host", {}, "", false},
        {{}, "ab", {}, "ba", false},      {{}, "", {"error"}, "", true},    {{"error"}, "", {}, "", false},
        {{"error"}, "x", {"error", "info"}, "xy", true}, {{"error"}, "", {"info"}, "", false},
    };
    for (const Case &k : cases)
        EXPECT_EQ(LogFilter(k.keywords, k.query).narrows(LogFilter(k.keywordsBefore, k.queryBefore)), k.narrows)
            << k.keywordsBefore.join(',').toStdString() << "/" << k.queryBefore.toStdString() << " -> "
            << k.keywords.join(',').toStdString() << "/" << k.query.toStdString();
}

TEST(LogRules, ThumbHintIndex)
{
    struct Case {
        double position;
        qsizetype count;
        qsizetype index;
    };
    // Positions outside 0 to 1 are held to the ends: -0.2 of 5 gives 0 and 1.7 of 5 gives 4. An
    // empty list gives -1, which callers must not use as an index.
    const Case cases[] = {{0.0, 10, 0}, {1.0, 10, 9}, {0.5, 10, 5}, {0.44, 10, 4}, {0.5, 1, 0},
                          {0.3, 0, -1}, {-0.2, 5, 0}, {1.7, 5, 4},  {0.25, 5, 1}};
    for (const Case &k : cases)
        EXPECT_EQ(thumbHintIndex(k.position, k.count), k.index) << k.position << " of " << k.count;
}

TEST(LogRules, BadgeColours)
{
    const QColor primary("#3366ff");
    const QColor onSurface("#111111");
    const QColor dark("#b3261e");
    const QColor light("#f0f0a0");

    auto colours = logBadgeColors(dark, primary, onSurface);
    EXPECT_EQ(colours.text, dark);
    // rgb() leaves the alpha out, so the hue is compared here and the transparency on its own
    // below.
    EXPECT_EQ(colours.background.rgb(), dark.rgb());
    EXPECT_NEAR(colours.background.alphaF(), 0.15, 0.01);

    colours = logBadgeColors(light, primary, onSurface); // luminance above 0.5
    EXPECT_EQ(colours.text, onSurface);
    EXPECT_EQ(colours.background.rgb(), light.rgb());

    // Without a badge colour the background falls back to the primary colour and the text to the
    // surface's text colour.
    colours = logBadgeColors(std::nullopt, primary, onSurface);
    EXPECT_EQ(colours.text, onSurface);
    EXPECT_EQ(colours.background.rgb(), primary.rgb());
    EXPECT_NEAR(colorLuminance(QColor(Qt::white)), 1.0, 1e-6);
    EXPECT_NEAR(colorLuminance(QColor(Qt::black)), 0.0, 1e-6);
}

TEST(LogRowsModel, AppliesFewRunsInPlaceAndManyAsOneReset)
{
    BoundedLog log(100);
    for (int i = 0; i < 100; ++i)
        log.add(QString("line %1").arg(i));
    LogListController lines;
    lines.setLogs(log.snapshot());
    LogRowsModel model(&lines);
    // Checks the model's signals and row counts at each change; in Fatal mode an inconsistency
    // aborts the test run.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    int resets = 0;
    // Counts stretches of neighbouring rows inserted or removed by one signal, not single rows.
    int runs = 0;
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&] { ++runs; });
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved, [&] { ++runs; });
    auto range = [](qint64 from, qint64 to, qint64 step = 1) {
        QList<qint64> out;
        for (qint64 p = from; p < to; p += step)
            out.append(p);
        return out;
    };
    // The rows are the whole wanted content, not a difference. The cases share one model, so each
    // starts from the rows the one before it left, and their order matters. The run count is not
    // checked where a reset is expected.
    struct Case {
        const char *name;
        QList<qint64> rows;
        int runs;
        bool reset;
    };
    // The cut, for example, starts from the even positions with 1, 51 and 99. Going to 10, 12 up
    // to 88 removes everything below 10 as one run, then 51, then everything from 90 as another:
    // three runs.
    const Case cases[] = {
        {"from nothing: one insert", range(0, 100), 1, false},
        {"every other row: many runs", range(0, 100, 2), 0, true},
        {"three rows back", range(0, 100, 2) + QList<qint64>{1, 51, 99}, 3, false},
        {"head, a row and tail cut", range(10, 90, 2), 3, false},
        {"gaps filled: many runs", range(10, 90), 0, true},
        {"a hole and a new tail", range(10, 40) + range(60, 100), 2, false},
        {"all gone", {}, 1, false},
    };
    for (Case k : cases) {
        // The rows must ascend, and the case that brings three rows back has them appended at the
        // end. The loop variable is a copy, so the table stays as it is.
        std::sort(k.rows.begin(), k.rows.end());
        resets = runs = 0;
        // Must be asked before replace(), because the answer depends on the rows the model holds
        // at that moment.
        const bool predicted = model.replaceResets(k.rows);
        model.replace(k.rows);
        // Compared as vectors: two empty lists, one with storage, would be
        // compared by Qt with memcmp on a null pointer.
        EXPECT_EQ(std::vector<qint64>(model.positions().cbegin(), model.positions().cend()),
                  std::vector<qint64>(k.rows.cbegin(), k.rows.cend()))
            << k.name;
        EXPECT_EQ(resets, k.reset ? 1 : 0) << k.name;
        EXPECT_EQ(predicted, k.reset) << k.name;
        if (!k.reset)
            EXPECT_EQ(runs, k.runs) << k.name;
    }

    // New lines at the end and dropped ones at the start: one change each.
    model.replace(range(0, 100));
    resets = runs = 0;
    for (int i = 0; i < 30; ++i)
        log.add(QString("line %1").arg(100 + i));
    // The controller follows the log, so it drops positions 0 to 29 here, before the model has
    // been told.
    lines.setLogs(log.snapshot());
    // A view reads the rows while they are removed: their lines are already
    // dropped, so they have no data (nothing is read past the held lines).
    QStringList readWhileRemoving;
    const auto reading = QObject::connect(&model, &QAbstractItemModel::rowsAboutToBeRemoved, [&](const QModelIndex &, int first, int last) {
        for (int row = first; row <= last; ++row)
            readWhileRemoving.append(model.data(model.index(row), LogRowsModel::Payload).toString());
    });
    // Takes the first position still held, 30, and the positions to add. Rows before 30 go as one
    // removal and 100 to 129 come as one insertion, hence two runs and no reset.
    model.advance(lines.firstPosition(), range(100, 130));
    QObject::disconnect(reading);
    EXPECT_EQ(readWhileRemoving, QStringList(30, QString()));
    EXPECT_EQ(model.positions(), range(30, 130));
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(model.data(model.index(0), LogRowsModel::Payload).toString(), "line 30");
    EXPECT_EQ(model.data(model.index(0), LogRowsModel::Seq).toLongLong(), 30);
    // Position 29 is gone, so the search gives the first row after it. Past the last position it
    // gives the row count, 100, which is not a valid row.
    EXPECT_EQ(model.rowAtOrAfter(29), 0);
    EXPECT_EQ(model.rowAtOrAfter(129), 99);
    EXPECT_EQ(model.rowAtOrAfter(130), 100);
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(model.data(model.index(100), LogRowsModel::Payload), QVariant());
}

namespace {

// The save dialog: saves into dir, cancels, or fails.
class ScriptedPicker : public Picker {
public:
    enum class Answer { save, cancel, fail };
    // Registers itself as the picker, and the destructor clears the registration instead of
    // restoring an earlier one. Two of these must therefore not overlap in time.
    explicit ScriptedPicker(Answer answer, QString dir = {}) : answer(answer), dir(std::move(dir)) { setPicker(this); }
    ~ScriptedPicker() override { setPicker(nullptr); }
    std::optional<PickedFile> pickerFile() override { return std::nullopt; }
    std::optional<QString> saveFile(const QString &fileName, const QByteArray &bytes) override
    {
        // Recorded before the answer is chosen, so a test also sees what was offered when the
        // dialog is cancelled or fails.
        offeredName = fileName;
        offeredBytes = bytes;
        if (answer == Answer::fail)
            throw std::runtime_error("disk full");
        if (answer == Answer::cancel)
            return std::nullopt;
        QFile file(QDir(dir).filePath(fileName));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return file.fileName();
    }
    Answer answer;
    QString dir;
    QString offeredName;
    QByteArray offeredBytes;
};

// Stands in as the global UI while it lives and keeps what would have been shown. The destructor
// leaves no UI registered.
class RecordingUi : public GlobalUi {
public:
    RecordingUi() { globalState().setUi(this); }
    ~RecordingUi() override { globalState().setUi(nullptr); }
    bool hasCurrentContext() const override { return true; }
    void showNotifier(const QString &text, MessageLevel) override { toasts.append(text); }
    QCoro::Task<std::optional<QVariant>> showCommonDialog(std::shared_ptr<const DialogView> view, QObject *, bool) override
    {
        // Only message dialogs are recorded. Any other dialog is answered the same way but leaves
        // no trace in messages.
        if (auto message = std::dynamic_pointer_cast<const MessageDialogView>(view))
            messages.append({message->title, message->message});
        // Answers at once with true, so code waiting for the dialog goes on without a user.
        co_return QVariant(true);
    }
    QStringList toasts;
    QList<QPair<QString, QString>> messages;
};

// Gives each test a log of its own as the pages' shared source, and takes it away afterwards so
// that it does not reach into the next test.
class LogsPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        logs = std::make_shared<Logs>();
        LogsPageModel::setSource(logs);
    }
    void TearDown() override { LogsPageModel::setSource(nullptr); }

    // The export encodes on a worker: waits (bounded) until done holds.
    template <typename F>
    void settle(F done)
    {
        QElapsedTimer waited;
        waited.start();
        // The limit of 5000 ms is real time, not the fake clock's. Running out of it is not
        // reported here; the checks after the call have to notice it.
        while (!done() && waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // A few more rounds give an unwanted second message or toast the chance to arrive, so that
        // the counts checked afterwards mean something.
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
    }

    QTemporaryDir home;
    // The fixed start decides the day in the name of the exported file.
    FakeClock clock{QDateTime(QDate(2024, 3, 9), QTime(12, 0)).toMSecsSinceEpoch()};
    std::shared_ptr<Logs> logs;
};

} // namespace

TEST_F(LogsPageTest, FollowsTheLogThroughTheThrottle)
{
    // Added before the page exists, so it is shown at once without waiting for the throttle.
    logs->addLog(line("first"));
    LogsPageModel page;
    QAbstractItemModelTester tester(page.rows(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(page.count(), 1);

    int published = 0;
    QObject::connect(&page, &LogsPageModel::stateChanged, [&] { ++published; });
    // All fifty fall into one window: nothing shows after 299 ms, and one more millisecond brings
    // them in a single published change, 51 lines with the first.
    for (int i = 0; i < 50; ++i)
        logs->addLog(line(QString("line %1").arg(i)));
    clock.advance(299);
    EXPECT_EQ(page.count(), 1); // still inside the window
    clock.advance(1);
    EXPECT_EQ(page.count(), 51);
    EXPECT_EQ(published, 1);

    // A tap pauses; lines arriving meanwhile are added, the flag stays off.
    page.toggleFollow();
    EXPECT_FALSE(page.autoScrollToEnd());
    logs->addLog(line("while paused"));
    clock.advance(300);
    EXPECT_EQ(page.count(), 52);
    EXPECT_FALSE(page.autoScrollToEnd());
    page.toggleFollow();
    EXPECT_TRUE(page.autoScrollToEnd());

    // Filtering does not wait for the clock. No line here has the error level, so the page is
    // empty and has its text for that.
    page.updateKeywords(QStringList{"error"});
    EXPECT_EQ(page.count(), 0);
    EXPECT_EQ(page.emptyText(), "No Logs at the moment");
}

// The rows, kept up to date piece by piece, against the simple way: the
// bounded list's lines numbered afresh at each update, the head kept while
// paused by retainTrimmedHead, and the state's own filter over all of them.
TEST_F(LogsPageTest, RowsKeptUpToDateMatchTheLinesFilteredFromScratch)
{
    // A smaller log than the default is soon overrun. It must become the source before the page is
    // built.
    logs = std::make_shared<Logs>(FixedList<Log>(3000));
    LogsPageModel::setSource(logs);
    LogsPageModel page;
    QAbstractItemModelTester tester(page.rows(), QAbstractItemModelTester::FailureReportingMode::Fatal);

    // The number is kept beside the line, so the paused head is matched by place in the stream and
    // not by contents.
    struct Held {
        qint64 seq;
        Log log;
    };
    LogNumbering numbering;
    QList<Held> held;
    bool following = true;
    QStringList keywords;
    QString query;
    // Numbers the log independently of the page, so a mistake in the page's own bookkeeping cannot
    // hide in the expected lines.
    auto incoming = [&] {
        const LogSnapshot snapshot = numbering.number(logs->value());
        QList<Held> out;
        for (qsizetype i = 0; i < snapshot.size(); ++i)
            out.append({snapshot.seqAt(i), snapshot.at(i)});
        return out;
    };
    auto expectSame = [&](const QString &step) {
        LogsState state;
        for (const Held &h : held)
            state.logs.append(h.log);
        state.keywords = keywords;
        state.query = query;
        const QStringList expected = payloads(state.list());
        QStringList shown;
        for (qsizetype row = 0; row < page.rows()->rowCount(); ++row)
            shown.append(page.rows()->lineAt(row).log.payload);
        // The sizes come first. A failure here leaves only the lambda, and the steps after it
        // still run.
        ASSERT_EQ(shown.size(), expected.size()) << step.toStdString();
        EXPECT_TRUE(shown == expected) << step.toStdString();
        EXPECT_EQ(page.autoScrollToEnd(), following) << step.toStdString();
    };
    // Five levels and six words repeat at different lengths, so thirty lines in a row bring each
    // pairing of the two tables.
    const LogLevel levels[] = {LogLevel::info, LogLevel::debug, LogLevel::warning, LogLevel::error, LogLevel::info};
    const char *words[] = {"alpha", "Beta", "gamma", "WARNING sign", "beta-alpha", "Ünïcode"};
    int next = 0;
    auto add = [&](int count) {
        for (int i = 0; i < count; ++i, ++next)
            logs->addLog(line(QString("Line %1 via %2").arg(next).arg(words[next % 6]), levels[next % 5]));
        // Lets the throttled update through. Compared any earlier, the page would still show the
        // old lines.
        clock.advance(300);
        if (following)
            held = incoming();
        else
            held = retainTrimmedHead(held, incoming(), [](const Held &a, const Held &b) { return a.seq == b.seq; });
        expectSame(QString("after %1 more lines, %2 in all").arg(count).arg(next));
    };
    auto search = [&](const QString &text) {
        query = text;
        page.search(text);
        expectSame("query " + text);
    };
    auto filterLevels = [&](const QStringList &levelNames) {
        keywords = levelNames;
        page.updateKeywords(levelNames);
        expectSame("keywords " + levelNames.join(','));
    };

    add(500);
    for (const QString &text : {"l", "line 1", "line 12", "line 1", "", "BETA", "beta-", "a", "warn", "ünï", ""})
        search(text);
    filterLevels({"error"});
    add(700);
    search("alpha");
    filterLevels({"error", "info"});
    filterLevels({});
    // With these, 4200 lines have gone into a log of 3000, so the oldest 1200 are dropped.
    add(3000); // past the capacity: the oldest lines go
    search("");

    page.pause();
    following = false;
    add(2000); // paused: the dropped lines stay in front
    search("gamma");
    // The 3000 lines held at the pause have grown to 5000 and now reach 7500, while the log itself
    // still holds 3000.
    add(2500);
    filterLevels({"warning"});
    // As many as the log holds, so the whole bounded list is new: it shares no line with the
    // paused one, yet follows it without a gap.
    add(3000); // the retained lines reach their limit
    search("");
    filterLevels({});
    add(1000); // full: nothing more while paused
    ASSERT_EQ(page.count(), kRetainedHeadLimit);

    page.toggleFollow();
    following = true;
    // The expected lines start over from the bounded list, just as resuming drops what the pause
    // had retained.
    held = incoming();
    expectSame("resumed");
    search("beta");
    add(10);

    logs->set(FixedList<Log>(3000)); // a full setup starts the log afresh
    // Adds no line and only moves the clock, so the page has to take over the empty list by itself
    // before new lines come.
    add(0);
    add(40);
    search("");
    // With the 40 before, 3140 lines have entered the fresh log, so dropping at the front is
    // tested once more after the restart.
    add(3100);
}

// The page is destroyed while its update waits in the throttle. Reaching the end without a crash
// is the whole check.
TEST_F(LogsPageTest, AnUpdateAfterThePageHasGoneDoesNothing)
{
    {
        LogsPageModel page;
        logs->addLog(line("late"));
    }
    clock.advance(300); // the throttled call finds no page
    SUCCEED();
}

TEST_F(LogsPageTest, HintNamesTheTimeOfTheLineUnderTheThumb)
{
    // Eleven lines whose seconds run from 00 to 10, so the second in a hint is also the index of
    // its line: the middle of the track gives 05.
    for (int i = 0; i < 11; ++i)
        logs->addLog(line("x", LogLevel::info, QString("2024-05-01 10:00:%1").arg(i, 2, 10, QChar('0'))));
    LogsPageModel page;
    EXPECT_EQ(page.hintAt(0), "2024-05-01 10:00:00");
    EXPECT_EQ(page.hintAt(0.5), "2024-05-01 10:00:05");
    EXPECT_EQ(page.hintAt(1), "2024-05-01 10:00:10");
}

TEST_F(LogsPageTest, ExportSavesTheWholeLogAndTellsOnlyOnSuccess)
{
    RecordingUi ui;
    logs->addLog(line("one", LogLevel::warning, "2024-05-01 10:00:00"));
    logs->addLog(line("two", LogLevel::error, "2024-05-01 10:00:01"));
    LogsPageModel page;
    page.updateKeywords(QStringList{"error"}); // the filter does not narrow the export

    {
        // Each picker lives in its own block and is unregistered before the next one registers
        // itself.
        ScriptedPicker dialog(ScriptedPicker::Answer::save, home.path());
        page.exportLogs();
        settle([&] { return ui.messages.size() == 1; });
        EXPECT_EQ(dialog.offeredName, "Dravik_2024-03-09.log");
        // One line of text per log line: time, level in brackets, payload. Line breaks stand
        // between them, with none after the last.
        EXPECT_EQ(QString::fromUtf8(dialog.offeredBytes),
                  "2024-05-01 10:00:00 [warning] one\n"
                  "2024-05-01 10:00:01 [error] two");
        ASSERT_EQ(ui.messages.size(), 1);
        // Titled as the result, the saved file in the text.
        EXPECT_EQ(ui.messages[0].first, "Export success");
        EXPECT_EQ(ui.messages[0].second, QDir::toNativeSeparators(QDir(home.path()).filePath("Dravik_2024-03-09.log")));
        EXPECT_TRUE(ui.toasts.isEmpty());
    }
    {
        ScriptedPicker dialog(ScriptedPicker::Answer::cancel);
        page.exportLogs();
        // A cancelled dialog leaves neither message nor toast to wait for, so the offered name is
        // the only sign that the export got this far.
        settle([&] { return !dialog.offeredName.isEmpty(); });
        EXPECT_EQ(dialog.offeredName, "Dravik_2024-03-09.log");
        // Still the one message from the successful save above; cancelling adds nothing.
        EXPECT_EQ(ui.messages.size(), 1);
        EXPECT_TRUE(ui.toasts.isEmpty());
    }
    {
        ScriptedPicker dialog(ScriptedPicker::Answer::fail);
        page.exportLogs();
        // The exception thrown by the picker ends as a toast carrying its text, not as a message
        // dialog.
        settle([&] { return !ui.toasts.isEmpty(); });
        EXPECT_EQ(ui.messages.size(), 1);
        ASSERT_EQ(ui.toasts.size(), 1);
        EXPECT_TRUE(ui.toasts[0].contains("disk full")) << ui.toasts[0].toStdString();
    }
}

// No lines means zero bytes, but the file is still offered, saved and reported like any other
// export.
TEST_F(LogsPageTest, AnEmptyLogStillExportsAnEmptyFile)
{
    RecordingUi ui;
    ScriptedPicker dialog(ScriptedPicker::Answer::save, home.path());
    LogsPageModel page;
    page.exportLogs();
    settle([&] { return ui.messages.size() == 1; });
    EXPECT_EQ(dialog.offeredName, "Dravik_2024-03-09.log");
    EXPECT_TRUE(dialog.offeredBytes.isEmpty());
    EXPECT_EQ(ui.messages.size(), 1);
}
