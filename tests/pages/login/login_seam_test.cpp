// The sign-in page over the panel seam's hand-settled fake: the calls it
// makes and what it sends, each answer given by the test.
#include "pages/login/login_view_model.h"
#include "pages/login/sign_in_panel_adapter.h"
#include "support/fake_clock.h"
#include "support/panel/fake_panel_api.h"

#include <gtest/gtest.h>

namespace {

// Drives a LoginViewModel through PanelApiSignIn down to FakePanelApi, so the tests see calls and
// arguments as they reach the panel API. Host state, address and errors are set before make(),
// because make() builds the model, starts it and settles it at once. After that a call waits in
// the fake until the test completes or fails it by name, and settle() then lets the waiting
// coroutine run on. The fixture's callbacks record the Turnstile key and count the logins
// completed while the page was mounted.
class LoginOverSeam : public ::testing::Test {
protected:
    FakeClock clock;
    FakePanelApi api;
    PanelApiSignIn signIn{api};
    int completions = 0;
    QStringList dialogKeys;
    // Declared last and so destroyed first, while the adapter, the fake and the counters used by
    // its callbacks still exist.
    std::unique_ptr<LoginViewModel> vm;

    void make()
    {
        LoginViewModelDeps deps;
        deps.panel = &signIn;
        deps.turnstileDialog = [this](QObject *, QString key) {
            dialogKeys << key;
            return token();
        };
        deps.completeLogin = [this](std::function<bool()> mounted) {
            if (mounted())
                ++completions;
            return noop();
        };
        vm = std::make_unique<LoginViewModel>(deps);
        vm->start();
        settle();
    }
    static QCoro::Task<std::optional<QString>> token() { co_return QStringLiteral("cf-1"); }
    static QCoro::Task<> noop() { co_return; }
    static void settle()
    {
        // A resumed coroutine can queue further work, so a chain of awaits needs several rounds.
        for (int i = 0; i < 5; ++i)
            FakeClock::flush();
    }
};

TEST_F(LoginOverSeam, FreshHostAndPrimaryDialect)
{
    api.setHostReady(true);
    api.setApiBaseUrl(QStringLiteral("https://panel.test/api/v1/"));
    make();
    EXPECT_EQ(api.callCount(QStringLiteral("refreshRemoteConfigSilently")), 1);
    // A ready host needs no availability check; the silent refresh takes its place.
    EXPECT_EQ(api.callCount(QStringLiteral("checkAvailability")), 0);
    vm->setEmail(QStringLiteral("user@dravik.test"));
    vm->setPassword(QStringLiteral("secret123"));
    vm->login();
    settle();
    ASSERT_EQ(api.pendingCount(QStringLiteral("login")), 1);
    const QVariantList args = api.args(QStringLiteral("login"));
    EXPECT_EQ(args[0].toString(), QStringLiteral("user@dravik.test"));
    // Index 4 carries the Turnstile token in the second dialect; an invalid variant means the
    // value was not given.
    EXPECT_FALSE(args[2].isValid() || args[3].isValid() || args[4].isValid());
    ASSERT_TRUE(api.completeJson(QStringLiteral("login"), Json{{"token", "t"}}));
    settle();
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(vm->loggingIn());
}

TEST_F(LoginOverSeam, SilentStartWaitsForTheAvailabilityCheck)
{
    api.setAvailabilityError({QStringLiteral("CONFIG_ERROR"), QStringLiteral("offline"), std::nullopt});
    make();
    ASSERT_EQ(api.pendingCount(QStringLiteral("checkAvailability")), 1);
    EXPECT_TRUE(api.args(QStringLiteral("checkAvailability"))[0].toBool()); // forced
    EXPECT_TRUE(vm->configLoading());
    EXPECT_EQ(vm->mainButton(), QStringLiteral("configLoading"));
    ASSERT_TRUE(api.complete(QStringLiteral("checkAvailability"), false));
    settle();
    EXPECT_TRUE(vm->configFailed());
    // The first load is silent: its failure sets the flag and the icon but shows no text.
    EXPECT_EQ(vm->errorText(), QString());
    EXPECT_EQ(vm->errorIcon(), QStringLiteral("settings_suggest"));
}

TEST_F(LoginOverSeam, SecondDialectTurnstileThroughTheSeam)
{
    api.setHostReady(true);
    api.setApiBaseUrl(QStringLiteral("https://panel.test/v1/"));
    api.setRemoteConfigJsonText(QStringLiteral("{\"type\": \"ppanel\"}"));
    make();
    ASSERT_GE(api.pendingCount(QStringLiteral("fetchEmailWhitelistConfig")), 1);
    // The start may ask for the switches more than once, so each waiting request gets the same
    // answer before the page is read.
    while (api.pendingCount(QStringLiteral("fetchEmailWhitelistConfig")) > 0)
        api.completeJson(QStringLiteral("fetchEmailWhitelistConfig"), Json{{"enable_login_turnstile", 1}, {"turnstile_site_key", "site-key"}});
    settle();
    ASSERT_TRUE(vm->needsTurnstile());
    vm->setEmail(QStringLiteral("user@dravik.test"));
    vm->setPassword(QStringLiteral("secret123"));
    vm->login();
    settle();
    EXPECT_EQ(dialogKeys, QStringList{QStringLiteral("site-key")});
    ASSERT_EQ(api.pendingCount(QStringLiteral("login")), 1);
    EXPECT_EQ(api.args(QStringLiteral("login"))[4].toString(), QStringLiteral("cf-1"));
    api.fail(QStringLiteral("login"), QStringLiteral("Security verification failed"));
    settle();
    EXPECT_EQ(vm->errorText(), QStringLiteral("Security verification failed"));
    // A refused login shows the panel's own text and must not reach completeLogin.
    EXPECT_EQ(completions, 0);
}

} // namespace
