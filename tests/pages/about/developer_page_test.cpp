/*
 * Checks the developer page's model against settings cells, a log store and actions held by a
 * fixture. The tests call the model as the page's rows would, then read the cells, counters and
 * toasts to see what changed. Clearing data and pruning are asynchronous, so those tests wait for
 * the task to finish first. PageTestUi answers the confirmation and collects the error toasts.
 */
#include "pages/about/developer_page.h"

#include "foundation/async.h"
#include "foundation/errors.h"
#include "page_test_ui.h"
#include "providers/logs.h"
#include "support/task_result.h"
#include "widgets/config_cell_binding.h"

#include <gtest/gtest.h>

namespace {

using about_test::PageTestUi;

// The functions below capture this fixture's address, so it must not be copied or moved and has to
// outlive the page; the tests therefore declare it before the model. The cells are shared, which
// lets a test read what the page wrote.
struct DeveloperFixture {
    DeveloperFixture()
    {
        seams.appSetting = std::make_shared<cells::Cell<AppSettingProps>>(QStringLiteral("appSettingProvider"), AppSettingProps{});
        seams.patchClashConfig = std::make_shared<cells::Cell<PatchClashConfig>>(QStringLiteral("patchClashConfigProvider"), PatchClashConfig{});
        seams.logs = std::make_shared<Logs>();
        seams.handleClear = [this]() -> QCoro::Task<> {
            ++clears;
            co_return;
        };
        seams.shakingStore = [this]() -> QCoro::Task<> {
            // Counted before the possible throw, so a failed prune still shows as an attempt.
            ++prunes;
            if (pruneFails)
                throwError(MessageException(QStringLiteral("disk busy")));
            co_return;
        };
        seams.message = [this](MessageLevel level, const QString &text) { toasts.append({level, text}); };
    }
    DeveloperSeams seams;
    int clears = 0;
    int prunes = 0;
    bool pruneFails = false;
    QList<QPair<MessageLevel, QString>> toasts;
};

} // namespace

TEST(DeveloperPage, TogglesWriteOnlyTheirOwnField)
{
    DeveloperFixture f;
    // Locale and open logs are given values of their own before the page exists, so a toggle that
    // wrote back a default record instead of changing one field would lose them and fail the
    // comparison.
    AppSettingProps start;
    start.locale = QStringLiteral("ja");
    start.openLogs = true;
    f.seams.appSetting->set(start);
    DeveloperPageModel page(f.seams);
    int changes = 0;
    QObject::connect(&page, &DeveloperPageModel::settingsChanged, [&] { ++changes; });

    page.setDeveloperMode(true);
    EXPECT_TRUE(page.developerMode());
    page.setOpenLogs(false);
    EXPECT_FALSE(page.openLogs());
    AppSettingProps expected = start;
    expected.developerMode = true;
    expected.openLogs = false;
    EXPECT_EQ(f.seams.appSetting->value(), expected);
    // One signal for each of the two toggles; the initial set came before the page and is not
    // counted.
    EXPECT_EQ(changes, 2);

    // The log level row writes the patch's level and nothing else.
    PatchClashConfig patch = f.seams.patchClashConfig->value();
    EXPECT_EQ(page.logLevel()->value().toString(), "error");
    // The row works with level names as text, so it has to reject names that are not levels. The
    // snapshot taken before the writes then differs from the stored config in this one field, and
    // comparing whole records shows that nothing else was touched.
    page.logLevel()->write(QStringLiteral("debug"));
    page.logLevel()->write(QStringLiteral("loud")); // not a level: ignored
    patch.logLevel = LogLevel::debug;
    EXPECT_EQ(f.seams.patchClashConfig->value(), patch);
    EXPECT_EQ(page.logLevel()->value().toString(), "debug");
}

TEST(DeveloperPage, MessageTestSendsOneToastPerLevel)
{
    DeveloperFixture f;
    DeveloperPageModel page(f.seams);
    page.messageTest();
    // The list comparison also fixes the order of the toasts and rules out extra ones.
    const QList<QPair<MessageLevel, QString>> expected{{MessageLevel::info, "info: This is a message."},
                                                       {MessageLevel::success, "success: This is a message."},
                                                       {MessageLevel::warning, "warning: This is a message."},
                                                       {MessageLevel::error, "error: This is a message."}};
    EXPECT_EQ(f.toasts, expected);
}

TEST(DeveloperPage, LogsTestTwiceKeepsTheNewestFiveThousandLines)
{
    DeveloperFixture f;
    DeveloperPageModel page(f.seams);
    page.logsTest();
    ASSERT_EQ(f.seams.logs->value().size(), 1000);
    const Log first = f.seams.logs->value().at(0);
    EXPECT_TRUE(first.payload.startsWith("[0]"));
    // The payload is the line's index in brackets followed by 20 to 200 characters; "[0]" accounts
    // for the 3.
    EXPECT_GE(first.payload.size(), 3 + 20);
    EXPECT_LE(first.payload.size(), 3 + 200);
    EXPECT_EQ(first.logLevel, LogLevel::info);
    EXPECT_TRUE(QDateTime::fromString(first.dateTime, "yyyy-MM-dd HH:mm:ss").isValid()) << first.dateTime.toStdString();

    // Together with the first run this makes 6000 lines. The store keeps the newest 5000, so the
    // first run's 1000 lines drop out and the list begins with the second run's "[0]".
    for (int i = 0; i < 5; ++i)
        page.logsTest();
    const FixedList<Log> &lines = f.seams.logs->value();
    ASSERT_EQ(lines.size(), Logs::kCapacity);
    EXPECT_TRUE(lines.at(0).payload.startsWith("[0]")); // the second run's first line
    EXPECT_TRUE(lines.at(lines.size() - 1).payload.startsWith("[999]"));
}

TEST(DeveloperPage, ClearDataOnlyAfterAnExplicitConfirmation)
{
    struct Case {
        const char *name;
        std::optional<QVariant> answer;
        int clears;
    };
    // A dismissed dialog gives no answer at all, which differs from an answer of false; neither
    // may clear anything.
    const Case cases[] = {
        {"confirmed", QVariant(true), 1},
        {"cancelled", QVariant(false), 0},
        {"dismissed", std::nullopt, 0},
    };
    for (const Case &k : cases) {
        PageTestUi ui;
        ui.messageAnswer = k.answer;
        DeveloperFixture f;
        DeveloperPageModel page(f.seams);
        auto done = testutil::runVoid(page.runClearData());
        ASSERT_TRUE(testutil::waitUntil([&] { return done->done; })) << k.name;
        // The question must have been asked exactly once in every case, so a run that skipped the
        // dialog cannot pass as a cancelled one.
        ASSERT_EQ(ui.messages.size(), 1) << k.name;
        EXPECT_EQ(ui.messages[0].second, "Are you sure you want to clear all data?") << k.name;
        EXPECT_EQ(f.clears, k.clears) << k.name;
    }
}

TEST(DeveloperPage, PruneCacheShowsNothingUnlessItFails)
{
    PageTestUi ui;
    DeveloperFixture f;
    DeveloperPageModel page(f.seams);
    auto done = testutil::runVoid(page.runPruneCache());
    ASSERT_TRUE(testutil::waitUntil([&] { return done->done; }));
    EXPECT_EQ(f.prunes, 1);
    EXPECT_TRUE(ui.toasts.isEmpty());
    EXPECT_TRUE(ui.messages.isEmpty());

    f.pruneFails = true;
    // The same page is used again, so the single toast expected below can only come from this
    // failing run.
    auto failing = testutil::runVoid(page.runPruneCache());
    ASSERT_TRUE(testutil::waitUntil([&] { return failing->done; }));
    // The task itself ends without an error: the failure is caught on the way and reaches the user
    // as a toast carrying the original message.
    EXPECT_FALSE(failing->error);
    ASSERT_EQ(ui.toasts.size(), 1);
    EXPECT_TRUE(ui.toasts[0].contains("disk busy")) << ui.toasts[0].toStdString();
}
