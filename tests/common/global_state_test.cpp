/*
 * Tests GlobalState with a fake view in place of the real one. Calls go from the state to FakeUi
 * and to the loading marks, and the fixture makes both write into one shared list of events, so a
 * test can check the order of start, run, report and end across them. Failures are scripted as
 * thrown exceptions and dialog answers through closeWith, which has to be set before the call that
 * opens the dialog.
 */
#include "common/global_state.h"

#include "prefs_test_util.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// The view layer's side: records toasts and dialogs, closes each dialog with
// the scripted value.
class FakeUi final : public GlobalUi {
public:
    bool hasCurrentContext() const override { return hasContext; }
    void showNotifier(const QString &text, MessageLevel level) override
    {
        toasts.append(text);
        levels.append(level);
        events->append(QStringLiteral("toast"));
    }
    // Finishes at once, without suspending, so no test has to answer an open dialog. The cast
    // stores null for a view of another type, so dereferencing an entry presumes a
    // MessageDialogView.
    QCoro::Task<std::optional<QVariant>> showCommonDialog(std::shared_ptr<const DialogView> view, QObject *, bool dismissible) override
    {
        dialogs.append(std::dynamic_pointer_cast<const MessageDialogView>(view));
        dismissibles.append(dismissible);
        events->append(QStringLiteral("dialog"));
        co_return closeWith;
    }

    bool hasContext = true;
    QStringList toasts;
    QList<MessageLevel> levels;
    QList<std::shared_ptr<const MessageDialogView>> dialogs;
    QList<bool> dismissibles;
    std::optional<QVariant> closeWith = QVariant(true);
    QStringList *events = &ownEvents;
    QStringList ownEvents;
};

class GlobalStateTest : public ::testing::Test {
protected:
    GlobalStateTest()
    {
        ui.events = &events;
        state.setUi(&ui);
        // A tag other than proxies is written as battery, so a test that uses a third tag needs a
        // branch of its own here.
        state.setLoadingMarks([this](LoadingTag tag, bool on) {
            events.append(QStringLiteral("%1 %2").arg(tag == LoadingTag::proxies ? QStringLiteral("proxies") : QStringLiteral("battery"),
                                                      on ? QStringLiteral("on") : QStringLiteral("off")));
        });
    }
    SafeRunOptions tracked(bool silence = true, std::optional<QString> title = std::nullopt)
    {
        SafeRunOptions options;
        options.onStart = [this] { events.append(QStringLiteral("start")); };
        options.onEnd = [this] { events.append(QStringLiteral("end")); };
        options.silence = silence;
        options.title = std::move(title);
        return options;
    }
    // The co_return is never reached, but it makes the lambda a coroutine, so the exception is
    // stored in the task and appears when that is awaited instead of escaping from the call
    // itself.
    auto failing(QString text)
    {
        return [this, text]() -> QCoro::Task<int> {
            events.append(QStringLiteral("run"));
            throw MessageException(text);
            co_return 0;
        };
    }

    // Members are destroyed in reverse order: the state goes first, then the fake it points to,
    // then the list the fake points to. Keep this order.
    QStringList events;
    FakeUi ui;
    GlobalState state;
};

TEST_F(GlobalStateTest, ToastFilter)
{
    LogCapture logs;
    state.showNotifier(QStringLiteral("Error: GetConfig has no proxies"));
    state.showNotifier(QStringLiteral("REFUSE TO PERSIST SN2 wire ciphertext as local config"));
    state.showNotifier(QStringLiteral("x getconfig returned empty config"));
    state.showNotifier(QStringLiteral("refuse to persist non-YAML payload as local config"));
    state.showNotifier(QStringLiteral("Profile file not found: 3.yaml"));
    state.showNotifier(QString());
    EXPECT_TRUE(ui.toasts.isEmpty());
    EXPECT_EQ(linesMatching(logs, QStringLiteral("suppressed empty-profile notifier: Error: GetConfig has no proxies"), LogLevel::debug).size(), 1);
    // Six calls but five lines: the empty text is dropped without a log entry. The other texts are
    // caught in upper, lower and mixed case.
    EXPECT_EQ(linesMatching(logs, QStringLiteral("suppressed empty-profile notifier: "), LogLevel::debug).size(), 5);

    state.showNotifier(QStringLiteral("Saved"));
    EXPECT_EQ(ui.toasts, QStringList{QStringLiteral("Saved")});
    EXPECT_EQ(ui.levels, QList<MessageLevel>{MessageLevel::info});

    // Without a current context, or without a view at all, the text is dropped and nothing is
    // thrown; the count stays at one.
    ui.hasContext = false;
    state.showNotifier(QStringLiteral("nobody sees this"));
    state.setUi(nullptr);
    state.showNotifier(QStringLiteral("nor this"));
    EXPECT_EQ(ui.toasts.size(), 1);
}

TEST_F(GlobalStateTest, SafeRunLogsTheFailureShowsAToastAndReturnsNone)
{
    LogCapture logs;
    const std::optional<int> result = QCoro::waitFor(state.safeRun(failing(QStringLiteral("boom")), tracked()));
    EXPECT_EQ(result, std::nullopt);
    const QStringList warnings = linesMatching(logs, QStringLiteral(" ===> "), LogLevel::warning);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_EQ(warnings.first(), QStringLiteral("[APP] null ===> boom"));
    EXPECT_EQ(ui.toasts, QStringList{QStringLiteral("boom")});
    // The end callback comes after the report, so whatever it clears stays in place until the user
    // has been told.
    EXPECT_EQ(events, (QStringList{QStringLiteral("start"), QStringLiteral("run"), QStringLiteral("toast"), QStringLiteral("end")}));
}

TEST_F(GlobalStateTest, SafeRunWithATitleAndWithoutSilenceShowsADialog)
{
    LogCapture logs;
    QCoro::waitFor(state.safeRun(failing(QStringLiteral("disk full")), tracked(false, QStringLiteral("save"))));
    EXPECT_EQ(linesMatching(logs, QStringLiteral("save ===> disk full"), LogLevel::warning).size(), 1);
    ASSERT_EQ(ui.dialogs.size(), 1);
    const auto &dialog = *ui.dialogs.first();
    // The title given to safeRun goes to the log line, not to the dialog, which is headed tip and
    // has the two default buttons.
    EXPECT_EQ(dialog.title, QStringLiteral("tip"));
    EXPECT_EQ(dialog.message, QStringLiteral("disk full"));
    EXPECT_EQ(dialog.actions, (QList<DialogAction>{{QStringLiteral("Cancel"), false}, {QStringLiteral("Confirm"), true}}));
    EXPECT_TRUE(ui.toasts.isEmpty());
    EXPECT_EQ(events.last(), QStringLiteral("end"));
}

TEST_F(GlobalStateTest, SafeRunPassesValuesThrough)
{
    EXPECT_EQ(QCoro::waitFor(state.safeRun([]() -> QCoro::Task<QString> { co_return QStringLiteral("v"); }, tracked())), QStringLiteral("v"));
    EXPECT_EQ(events, (QStringList{QStringLiteral("start"), QStringLiteral("end")}));
    // An operation without a value still tells success from failure: the result converts to true
    // when it finished and to false when it threw.
    EXPECT_TRUE(QCoro::waitFor(state.safeRun([]() -> QCoro::Task<> { co_return; })));
    EXPECT_FALSE(QCoro::waitFor(state.safeRun([]() -> QCoro::Task<> {
        throw MessageException(QStringLiteral("x"));
        co_return;
    })));
}

TEST_F(GlobalStateTest, AFailingReportStillEndsAndReachesTheCaller)
{
    state.setUi(nullptr); // no view: the dialog cannot be shown
    const std::exception_ptr error = errorOf(state.safeRun(failing(QStringLiteral("boom")), tracked(false)));
    ASSERT_TRUE(error);
    // The caller gets the StateError of the failed report, not the original MessageException, and
    // the end callback has run all the same.
    EXPECT_THROW(std::rethrow_exception(error), StateError);
    EXPECT_EQ(events, (QStringList{QStringLiteral("start"), QStringLiteral("run"), QStringLiteral("end")}));
}

TEST_F(GlobalStateTest, LoadingRunMarksTheTagAroundTheOperationAndReportsByDialog)
{
    auto ok = [this]() -> QCoro::Task<int> {
        events.append(QStringLiteral("run"));
        co_return 7;
    };
    EXPECT_EQ(QCoro::waitFor(state.loadingRun(ok, LoadingTag::proxies)), 7);
    EXPECT_EQ(events, (QStringList{QStringLiteral("proxies on"), QStringLiteral("run"), QStringLiteral("proxies off")}));

    events.clear();
    EXPECT_EQ(QCoro::waitFor(state.loadingRun(failing(QStringLiteral("bad")), LoadingTag::batteryOptimization)), std::nullopt);
    // The mark goes off only after the dialog has closed, not when the operation fails.
    EXPECT_EQ(events, (QStringList{QStringLiteral("battery on"), QStringLiteral("run"), QStringLiteral("dialog"), QStringLiteral("battery off")}));

    events.clear();
    // No tag means no marks, and the last argument, true, turns the dialog into a toast.
    QCoro::waitFor(state.loadingRun(failing(QStringLiteral("quiet")), std::nullopt, true));
    EXPECT_EQ(events, (QStringList{QStringLiteral("run"), QStringLiteral("toast")}));
}

TEST_F(GlobalStateTest, ShowMessageResultsAndButtons)
{
    MessageOptions options;
    options.title = QStringLiteral("Update");
    options.confirmText = QStringLiteral("Install");
    // cancelable and dismissible are separate: the first removes the Cancel button, the second is
    // handed to the view, and it is still true in this first call.
    options.cancelable = false;
    ui.closeWith = QVariant(true);
    EXPECT_EQ(QCoro::waitFor(state.showMessage(QStringLiteral("<b>new</b>"), options)), true);
    EXPECT_EQ(ui.dialogs.last()->title, QStringLiteral("Update"));
    EXPECT_EQ(ui.dialogs.last()->actions, (QList<DialogAction>{{QStringLiteral("Install"), true}}));
    EXPECT_TRUE(ui.dismissibles.last());

    options.dismissible = false;
    ui.closeWith = QVariant(false);
    EXPECT_EQ(QCoro::waitFor(state.showMessage(QStringLiteral("m"), options)), false);
    EXPECT_FALSE(ui.dismissibles.last());

    ui.closeWith = std::nullopt; // dismissed by the barrier
    EXPECT_EQ(QCoro::waitFor(state.showMessage(QStringLiteral("m"))), std::nullopt);
}

TEST_F(GlobalStateTest, UserAgents)
{
    EXPECT_TRUE(state.browserUserAgent().endsWith(QStringLiteral(") Quillomar")));
    state.setPackageInfo({QStringLiteral("Dravik"), QStringLiteral("dravik"), QStringLiteral("2.0.1"), QStringLiteral("7")});
    std::optional<QString> globalUa;
    std::optional<QString> remote = QStringLiteral("MyClient");
    // The sources are functions asked again by later ua() calls, which is why changing the
    // variables below is enough. They hold references to locals, so ua() may not be called once
    // this test has returned.
    state.setUserAgentSources([&] { return globalUa; }, [&] { return remote; });
    EXPECT_EQ(state.ua(), QStringLiteral("MyClient/v2.0.1 Platform/macos"));
    globalUa = QStringLiteral("  custom-ua ");
    // The global value wins over the remote one and is trimmed and used whole, with no version or
    // platform added.
    EXPECT_EQ(state.ua(), QStringLiteral("custom-ua"));
    globalUa = QStringLiteral(" ");
    remote.reset();
    // A blank global value counts as unset, and with the remote one gone too the default text is
    // used.
    EXPECT_EQ(state.ua(), QStringLiteral("vessimor/v2.0.1 clash-verge Platform/macos"));
    EXPECT_FALSE(state.canCrashCore());
}

TEST_F(GlobalStateTest, FieldsReadBeforeTheirWriterAreAnError)
{
    EXPECT_THROW(state.appEnv(), StateError);
    EXPECT_THROW(state.packageInfo(), StateError);
    EXPECT_THROW(state.container(), StateError);
    EXPECT_THROW(state.theme(), StateError);
    // ua() needs the version from the package info, so it fails as well until setPackageInfo has
    // run.
    EXPECT_THROW(state.ua(), StateError);
    state.setAppEnv(QStringLiteral("stable"));
    EXPECT_EQ(state.appEnv(), QStringLiteral("stable"));
    EXPECT_TRUE(state.isFirstSetup());
    state.clearFirstSetup();
    EXPECT_FALSE(state.isFirstSetup());
    // These have a plain empty value, so reading them early is allowed, unlike the fields above.
    EXPECT_FALSE(state.isAttached());
    EXPECT_EQ(state.lastSetupState(), nullptr);
    EXPECT_EQ(state.lastConfigMd5(), std::nullopt);
}

} // namespace
