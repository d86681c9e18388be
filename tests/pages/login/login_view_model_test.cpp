// The sign-in page's state machine on a scripted panel and a fake clock:
// the silent start, manual and automatic loads with their countdowns, the
// error texts, the second dialect's checks and the sign-in steps.
#include "fake_sign_in_panel.h"
#include "language_switch.h"

#include "l10n/l10n.h"
#include "pages/login/captcha_views.h"
#include "pages/login/login_view_model.h"
#include "support/fake_clock.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Runs LoginViewModel against a scripted FakeSignInPanel and a FakeClock, so that loads,
// countdowns and sign-in steps can be followed exactly. A test scripts the panel first;
// startPage() then builds, starts and settles the model, and later actions need another settle()
// before their results are read. The callbacks from deps() write into the fixture: credentials
// into secure, dialogs and completions into counters, routes into pushed. Since these callbacks
// point back at the fixture, the model is declared last and goes away first.
class LoginViewModelTest : public ::testing::Test {
protected:
    FakeClock clock;
    FakeSignInPanel panel;
    QMap<QString, QString> secure;
    int completions = 0;
    int dialogs = 0;
    // The answer of the Turnstile dialog; nullopt means no token was obtained, which stops the
    // sign-in.
    std::optional<QString> dialogToken = QStringLiteral("cf-token");
    QStringList pushed;
    std::unique_ptr<LoginViewModel> vm;

    LoginViewModelDeps deps()
    {
        LoginViewModelDeps d;
        d.panel = &panel;
        d.readSecure = [this](const QString &key) -> std::optional<QString> {
            // A missing key gives nullopt, which is kept apart from a stored empty string.
            if (!secure.contains(key))
                return std::nullopt;
            return secure.value(key);
        };
        d.writeSecure = [this](const QString &key, const QString &value) { secure.insert(key, value); };
        d.turnstileDialog = [this](QObject *, QString siteKey) -> QCoro::Task<std::optional<QString>> {
            ++dialogs;
            // The work is handed to a member coroutine because a lambda's captures live in the
            // lambda object, not in the coroutine frame. A lambda that was itself a coroutine
            // could resume after its captures were gone.
            return dialogAnswer(siteKey);
        };
        d.completeLogin = [this](std::function<bool()> mounted) {
            // Asked when the login completes, not when it starts, so a page that has gone by then
            // is not counted.
            if (mounted())
                ++completions;
            return noop();
        };
        d.pushRoute = [this](const QString &route) { pushed << route; };
        return d;
    }
    QCoro::Task<std::optional<QString>> dialogAnswer(QString)
    {
        const std::optional<QString> token = dialogToken;
        co_return token;
    }
    static QCoro::Task<> noop() { co_return; }

    // Builds the model without starting it, which is enough for tests that need no load.
    void make()
    {
        vm = std::make_unique<LoginViewModel>(deps());
    }
    void settle()
    {
        // Repeated because work resumed by one flush can queue more for the next.
        for (int i = 0; i < 5; ++i)
            FakeClock::flush();
    }
    void startPage()
    {
        make();
        vm->start();
        settle();
    }
    void signIn()
    {
        vm->login();
        settle();
    }
};

TEST_F(LoginViewModelTest, PrefillTrimsTheRememberedCredentials)
{
    // Spaces on both sides and the trailing newline are dropped, leaving the bare address.
    secure.insert(QStringLiteral("email"), QStringLiteral("  user@dravik.test \n"));
    secure.insert(QStringLiteral("password"), QString());
    startPage();
    EXPECT_EQ(vm->email(), QStringLiteral("user@dravik.test"));
    EXPECT_EQ(vm->password(), QString());
}

TEST_F(LoginViewModelTest, FreshHostSkipsTheCheckAndRefreshesSilently)
{
    panel.hostReady = true;
    startPage();
    // A ready host makes the forced check needless, so the start goes straight to one silent
    // refresh and shows no status.
    EXPECT_TRUE(panel.availabilityCalls.isEmpty());
    EXPECT_EQ(panel.silentRefreshes, 1);
    EXPECT_FALSE(vm->statusVisible());
    EXPECT_FALSE(vm->configLoading());
}

TEST_F(LoginViewModelTest, SilentFailureShowsTheRetryButtonOnly)
{
    panel.error.code = QStringLiteral("API_HOST_ERROR");
    startPage();
    // One check was made, with the forced flag set.
    ASSERT_EQ(panel.availabilityCalls, QList<bool>{true});
    EXPECT_TRUE(vm->configFailed());
    EXPECT_FALSE(vm->configLoading());
    EXPECT_TRUE(vm->statusVisible());
    EXPECT_EQ(vm->errorText(), QString());
    EXPECT_FALSE(vm->autoRetryActive());
    EXPECT_EQ(vm->countdown(), -1);
    // The longest retry delay is 32 s, so a full minute without a second check shows that a silent
    // failure arms no automatic retry.
    clock.advance(60'000);
    settle();
    EXPECT_EQ(panel.availabilityCalls.size(), 1);
}

TEST_F(LoginViewModelTest, ManualFailureCountsDownTwoFourEightSixteenThirtyTwoThenGivesUp)
{
    const auto &l10n = appLocalizations();
    panel.error.code = QStringLiteral("CONFIG_ERROR");
    // The detail is trimmed and cut to its first line, so "  timed out\nsecond line" adds just
    // "timed out" to the message.
    panel.error.configDetail = QStringLiteral("  timed out\nsecond line");
    startPage();
    // A failure shows its text and starts the countdown only after a load the user asked for, so
    // the silent start is followed by a manual retry.
    vm->retryNow();
    settle();
    const QString message = l10n.cannotGetConfig() + QStringLiteral("\ntimed out");
    EXPECT_EQ(vm->errorText(), message);
    EXPECT_EQ(vm->errorIcon(), QStringLiteral("settings_suggest"));
    // Each pass checks one wait to the millisecond. For a delay of 4, the countdown reads 3 after
    // 1000 ms, another 2999 ms brings the clock to 3999 ms with no new check, and the last
    // millisecond triggers it. That check fails too, which arms the next, doubled delay.
    for (const int delay : {2, 4, 8, 16, 32}) {
        const int calls = int(panel.availabilityCalls.size());
        ASSERT_TRUE(vm->autoRetryActive()) << delay;
        EXPECT_EQ(vm->countdown(), delay);
        EXPECT_EQ(vm->countdownText(), l10n.pleaseWaitSeconds(delay) + QStringLiteral(" · ") + l10n.retryWithCount(vm->retryCount(), 5));
        clock.advance(1000);
        settle();
        if (delay > 1) {
            EXPECT_EQ(vm->countdown(), delay - 1);
        }
        clock.advance((delay - 1) * 1000 - 1);
        settle();
        EXPECT_EQ(panel.availabilityCalls.size(), calls) << "too early at " << delay;
        clock.advance(1);
        settle();
        EXPECT_EQ(panel.availabilityCalls.size(), calls + 1) << delay;
    }
    EXPECT_FALSE(vm->autoRetryActive());
    EXPECT_EQ(vm->countdown(), -1);
    // The fifth automatic retry has failed: the last error stays and a line about the used-up
    // retries is added below it.
    EXPECT_EQ(vm->errorText(), message + QLatin1Char('\n') + l10n.maxRetriesReached());
    clock.advance(120'000);
    settle();
    // Seven checks in all: one at the start, one by hand and five automatic. Two more minutes add
    // none.
    EXPECT_EQ(panel.availabilityCalls.size(), 7);
}

TEST_F(LoginViewModelTest, RetryDuringTheCountdownLoadsAtOnceAndStartsOver)
{
    startPage();
    vm->retryNow();
    settle();
    clock.advance(1000);
    settle();
    // The first wait is 2 s and 1 s has passed, so the retry falls halfway through this advance.
    clock.advance(2000);
    settle(); // first automatic retry failed: 4 s, count 2
    ASSERT_EQ(vm->retryCount(), 2);
    EXPECT_EQ(vm->retryTooltip(), appLocalizations().cancelAutoRetryAndRetryNow());
    const int calls = int(panel.availabilityCalls.size());
    vm->retryNow();
    settle();
    EXPECT_EQ(panel.availabilityCalls.size(), calls + 1);
    // A manual retry resets the sequence: its failure gives count 1 and a 2 s wait, where going on
    // from count 2 would have given 8 s.
    EXPECT_EQ(vm->retryCount(), 1);
    EXPECT_EQ(vm->countdown(), 2);
}

TEST_F(LoginViewModelTest, ThrownErrorsAndSuccessfulRetries)
{
    // The scripted answers are used in order: the silent start meets the thrown text, and the
    // manual retry gets true.
    panel.availability.push_back(QStringLiteral("Exception: "));
    panel.availability.push_back(true);
    startPage(); // silent: the thrown text is not shown
    EXPECT_EQ(vm->errorText(), QString());
    EXPECT_TRUE(vm->configFailed());
    vm->retryNow();
    settle();
    EXPECT_FALSE(vm->configFailed());
    // Success clears the count as well as the failure, so a later failure would begin again with
    // the shortest wait.
    EXPECT_EQ(vm->retryCount(), 0);
    EXPECT_FALSE(vm->statusVisible());
}

TEST_F(LoginViewModelTest, ErrorTextTable)
{
    const auto &l10n = appLocalizations();
    make();
    struct Case {
        std::optional<QString> code, config, host;
        QString text;
    };
    // The code picks the headline and a detail may follow it. A detail of blanks adds nothing, one
    // with several lines gives its first, and the configuration detail wins over the host detail
    // when both are set, so "cfg" is shown and "host" is not.
    const std::vector<Case> cases = {
        {QStringLiteral("CONFIG_ERROR"), QStringLiteral("   "), std::nullopt, l10n.cannotGetConfig()},
        {QStringLiteral("API_HOST_ERROR"), std::nullopt, QStringLiteral("3 addresses tried\nrefused"),
         l10n.cannotConnectApiHost() + QStringLiteral("\n3 addresses tried")},
        {QStringLiteral("UNKNOWN_ERROR"), std::nullopt, QStringLiteral("host down"), l10n.cannotGetConfigError() + QStringLiteral("\nhost down")},
        {std::nullopt, QStringLiteral("cfg"), QStringLiteral("host"), l10n.cannotGetConfigError() + QStringLiteral("\ncfg")},
        {std::nullopt, std::nullopt, std::nullopt, l10n.cannotGetConfigError()},
    };
    // The message is built from the panel's error at the time of the call, so one model that was
    // never started can serve all the cases.
    for (const Case &c : cases) {
        panel.error = {c.code, c.config, c.host};
        EXPECT_EQ(vm->currentErrorMessage().text(), c.text) << c.code.value_or(QStringLiteral("none")).toStdString();
    }
    panel.error.code = QStringLiteral("API_HOST_ERROR");
    EXPECT_EQ(vm->errorIcon(), QStringLiteral("cloud_off"));
    // An absent code falls back to the general icon.
    panel.error.code = std::nullopt;
    EXPECT_EQ(vm->errorIcon(), QStringLiteral("error_outline"));
}

TEST_F(LoginViewModelTest, MainButtonWaitsForConfigOnlyWithoutABaseAddress)
{
    // The gate holds the availability answer back, so the page can be read while the load is still
    // running.
    panel.availabilityGate = Promise<bool>();
    panel.baseUrl = std::nullopt;
    startPage();
    EXPECT_EQ(vm->mainButton(), QStringLiteral("configLoading"));
    // The button reads the address afresh: once one is known, the sign-in is offered although the
    // check has not finished.
    panel.baseUrl = QStringLiteral("https://panel.test/api/v1/");
    EXPECT_EQ(vm->mainButton(), QStringLiteral("login"));
    // Lets the waiting load finish before the fixture is taken down.
    panel.availabilityGate->complete(true);
    settle();
}

TEST_F(LoginViewModelTest, PrimaryDialectNeverAsksForAChecks)
{
    panel.hostReady = true;
    // Both checks are switched on here, yet the primary dialect does not even fetch these
    // switches, as the zero commCalls shows.
    panel.commConfig = Json{{"enable_login_local_captcha", 1}, {"enable_login_turnstile", 1}, {"turnstile_site_key", "k"}};
    startPage();
    EXPECT_FALSE(vm->needsImageCaptcha());
    EXPECT_EQ(panel.commCalls, 0);
    vm->setEmail(QStringLiteral("user@dravik.test"));
    vm->setPassword(QStringLiteral("secret123"));
    signIn();
    ASSERT_EQ(panel.logins.size(), 1);
    EXPECT_FALSE(panel.logins[0].captcha || panel.logins[0].captchaId || panel.logins[0].cfToken);
    EXPECT_EQ(completions, 1);
    // The credentials end up under the same keys from which the next start fills in the form.
    EXPECT_EQ(secure.value(QStringLiteral("email")), QStringLiteral("user@dravik.test"));
    EXPECT_EQ(secure.value(QStringLiteral("password")), QStringLiteral("secret123"));
    EXPECT_FALSE(vm->loggingIn());
}

TEST_F(LoginViewModelTest, EmptyFieldsStopBeforeTheRequest)
{
    const auto &l10n = appLocalizations();
    panel.hostReady = true;
    startPage();
    signIn();
    // Both fields are checked in one pass, so an empty e-mail does not hide the password error,
    // and nothing is sent.
    EXPECT_TRUE(panel.logins.isEmpty());
    EXPECT_EQ(vm->emailError(), l10n.pleaseInputEmail());
    EXPECT_EQ(vm->passwordError(), l10n.pleaseInputPassword());
    vm->setEmail(QStringLiteral("a@b.c"));
    EXPECT_EQ(vm->emailError(), QString()); // checked again while typing
    vm->setEmail(QString());
    EXPECT_EQ(vm->emailError(), l10n.pleaseInputEmail());
    vm->setPassword(QStringLiteral("x"));
    EXPECT_EQ(vm->passwordError(), QString()); // no minimum on the sign-in page
}

TEST_F(LoginViewModelTest, ImageCaptchaIsSentAndARejectionFetchesANewPicture)
{
    const auto &l10n = appLocalizations();
    panel.hostReady = true;
    // Selects the second dialect, in which the captcha and Turnstile switches take effect.
    panel.second = true;
    panel.commConfig = Json{{"enable_login_local_captcha", 1}, {"enable_login_turnstile", 0}};
    startPage();
    ASSERT_TRUE(vm->needsImageCaptcha());
    // The start loads the switches from two places (host already chosen);
    // a picture is shown either way.
    const int shown = panel.captchaCalls;
    ASSERT_GE(shown, 1);
    EXPECT_EQ(vm->captchaImage(), QByteArray("png"));
    vm->setEmail(QStringLiteral("user@dravik.test"));
    vm->setPassword(QStringLiteral("secret123"));
    signIn();
    // A missing code is reported at its own field and stops the sign-in before any request.
    EXPECT_EQ(vm->captchaError(), l10n.pleaseInputAuthCaptcha());
    EXPECT_TRUE(panel.logins.isEmpty());
    // The code is trimmed before it is sent, so the panel receives "AB12".
    vm->setCaptchaCode(QStringLiteral(" AB12 "));
    panel.loginFailure = QStringLiteral("Captcha verification failed");
    signIn();
    ASSERT_EQ(panel.logins.size(), 1);
    EXPECT_EQ(panel.logins[0].captcha, QStringLiteral("AB12"));
    // The ids are numbered by fetch, so the code goes out with the picture shown last. If the
    // start fetched two, cap-2 is sent and the rejection brings cap-3.
    EXPECT_EQ(panel.logins[0].captchaId, QStringLiteral("cap-%1").arg(shown));
    EXPECT_EQ(vm->errorText(), QStringLiteral("Captcha verification failed"));
    EXPECT_EQ(panel.captchaCalls, shown + 1);
    EXPECT_EQ(vm->captchaId(), QStringLiteral("cap-%1").arg(shown + 1));
    // The typed code belonged to the old picture, so it is cleared when the new one arrives.
    EXPECT_EQ(vm->captchaCode(), QString());
    EXPECT_EQ(completions, 0);
}

TEST_F(LoginViewModelTest, PictureThatCannotBeFetchedDuringTheSignIn)
{
    const auto &l10n = appLocalizations();
    panel.hostReady = true;
    panel.second = true;
    panel.commConfig = Json{{"enable_login_local_captcha", 1}};
    // Enough failures for the loads at the start and for the new try during the sign-in. With none
    // queued the panel gives a picture, as in the test above, and the sign-in would go on.
    for (int i = 0; i < 5; ++i)
        panel.captchas.push_back(QStringLiteral("Failed to load captcha"));
    startPage();
    // At the start the thrown text itself is shown; during the sign-in the page's own message
    // replaces it.
    EXPECT_EQ(vm->errorText(), QStringLiteral("Failed to load captcha"));
    vm->setEmail(QStringLiteral("user@dravik.test"));
    vm->setPassword(QStringLiteral("secret123"));
    vm->setCaptchaCode(QStringLiteral("AB12"));
    signIn();
    EXPECT_EQ(vm->errorText(), l10n.captchaLoadFailedRefresh());
    EXPECT_TRUE(panel.logins.isEmpty());
}

TEST_F(LoginViewModelTest, TurnstileTokenIsSentAndAMissingOneStops)
{
    panel.hostReady = true;
    panel.second = true;
    // The spaces around the key are removed before it reaches the dialog.
    panel.commConfig = Json{{"enable_login_turnstile", 1}, {"turnstile_site_key", " site-key "}};
    startPage();
    ASSERT_TRUE(vm->needsTurnstile());
    EXPECT_EQ(vm->turnstileSiteKey(), QStringLiteral("site-key"));
    vm->setEmail(QStringLiteral("user@dravik.test"));
    vm->setPassword(QStringLiteral("secret123"));
    dialogToken = std::nullopt;
    signIn();
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(panel.logins.isEmpty());
    // Without a token the attempt ends here with a message, and no login request is made.
    EXPECT_EQ(vm->errorText(), appLocalizations().securityVerificationRequired());
    // The refusal is not final: signing in again asks the dialog anew, and this token travels with
    // the request.
    dialogToken = QStringLiteral("cf-token");
    signIn();
    ASSERT_EQ(panel.logins.size(), 1);
    EXPECT_EQ(panel.logins[0].cfToken, QStringLiteral("cf-token"));
    EXPECT_FALSE(panel.logins[0].captchaId);
}

TEST_F(LoginViewModelTest, TurnstileWithAnEmptyKeySignsInWithoutACheck)
{
    panel.hostReady = true;
    panel.second = true;
    panel.commConfig = Json{{"enable_login_turnstile", 1}, {"turnstile_site_key", ""}};
    startPage();
    vm->setEmail(QStringLiteral("user@dravik.test"));
    vm->setPassword(QStringLiteral("secret123"));
    signIn();
    // The Turnstile switch is on, yet no dialog opens and the login goes out without a token.
    EXPECT_EQ(dialogs, 0);
    ASSERT_EQ(panel.logins.size(), 1);
    EXPECT_FALSE(panel.logins[0].cfToken);
    EXPECT_EQ(completions, 1);
}

TEST_F(LoginViewModelTest, RefusedSiteKeyGivesNoDialogAndAsksForTheCheck)
{
    panel.hostReady = true;
    panel.second = true;
    panel.commConfig = Json{{"enable_login_turnstile", 1}, {"turnstile_site_key", "</script><script>x()</script>"}};
    // The model is built by hand because make() would take the fixture's dialog from a fresh
    // deps().
    auto d = deps();
    // Calls the page's real dialog function, so its own handling of the key decides the outcome.
    // It gives no token for this one, and the page then acts as it does for an unfinished check.
    d.turnstileDialog = [](QObject *context, QString siteKey) { return showPpanelTurnstileDialog(context, std::move(siteKey)); };
    vm = std::make_unique<LoginViewModel>(d);
    vm->start();
    settle();
    vm->setEmail(QStringLiteral("user@dravik.test"));
    vm->setPassword(QStringLiteral("secret123"));
    signIn();
    EXPECT_TRUE(panel.logins.isEmpty());
    EXPECT_EQ(vm->errorText(), appLocalizations().securityVerificationRequired());
}

TEST_F(LoginViewModelTest, NoBaseAddressChecksOnceMoreAndFailsWithoutHosts)
{
    panel.hostReady = true;
    // The host counts as ready, so the start makes no check, but there is no address to send the
    // login to.
    panel.baseUrl = QString();
    startPage();
    vm->setEmail(QStringLiteral("user@dravik.test"));
    vm->setPassword(QStringLiteral("secret123"));
    signIn();
    // The single check comes from the sign-in and is not forced, unlike the one a start makes.
    ASSERT_EQ(panel.availabilityCalls, QList<bool>{false});
    EXPECT_TRUE(panel.logins.isEmpty());
    EXPECT_EQ(vm->errorText(), appLocalizations().cannotConnectApiHost());
}

TEST_F(LoginViewModelTest, DisposedPageNeverNavigatesButKeepsTheCredentials)
{
    panel.hostReady = true;
    // Keeps the login request open, so the page can be destroyed while it is waiting.
    panel.loginGate = Promise<>();
    startPage();
    vm->setEmail(QStringLiteral("user@dravik.test"));
    vm->setPassword(QStringLiteral("secret123"));
    signIn();
    ASSERT_EQ(panel.logins.size(), 1);
    vm.reset(); // the page is gone
    // The sign-in goes on after its model is gone, so what runs from here must not touch the
    // model.
    panel.loginGate->complete();
    settle();
    EXPECT_EQ(completions, 0);
    // The store belongs to the fixture, not to the model, so the saved password can still be read.
    EXPECT_EQ(secure.value(QStringLiteral("password")), QStringLiteral("secret123"));
}

TEST_F(LoginViewModelTest, RemoteConfigurationArrivingLoadsTheChecks)
{
    panel.second = true;
    panel.commConfig = Json{{"enable_login_local_captcha", 1}};
    startPage(); // host not ready: silent failure
    EXPECT_EQ(panel.commCalls, 0);
    panel.hostReady = true;
    panel.changeRemoteConfig();
    settle();
    // The arriving configuration clears the earlier failure without a retry by the user.
    EXPECT_FALSE(vm->configFailed());
    // The switches are loaded once, and only now: before the host was ready there was no request
    // for them.
    EXPECT_EQ(panel.commCalls, 1);
    EXPECT_TRUE(vm->needsImageCaptcha());
    // The dialect goes back to the primary one: the switches are cleared.
    panel.second = false;
    panel.changeRemoteConfig();
    settle();
    EXPECT_FALSE(vm->needsImageCaptcha());
    // The picture id goes with the switches, so nothing is left over from the other dialect.
    EXPECT_FALSE(vm->captchaId());
}

TEST_F(LoginViewModelTest, LinksPushTheirRoutes)
{
    // The links need no loaded configuration, so the model is not started.
    make();
    vm->navigateToRegister();
    vm->navigateToResetPassword();
    EXPECT_EQ(pushed, (QStringList{QStringLiteral("/register"), QStringLiteral("/reset_password")}));
}

// The page's messages after a language change from its own menu: each one,
// made while the page read in English, reads in Japanese after the switch,
// and the page was told to read it again. The panel's own words stay.
TEST_F(LoginViewModelTest, ShownMessagesFollowALanguageChange)
{
    const LanguageSwitch language;
    using Read = QString (LoginViewModel::*)() const;
    using Signal = void (SignInPageModel::*)();
    using Words = std::function<QString(const AppLocalizations &)>;
    // Messages at the form fields are announced by fieldsChanged and the general error text by
    // stateChanged; each case names the one it expects.
    const auto fields = &SignInPageModel::fieldsChanged;
    const auto state = &SignInPageModel::stateChanged;
    const auto fill = [](LoginViewModel &m) {
        m.setEmail(QStringLiteral("user@dravik.test"));
        m.setPassword(QStringLiteral("secret123"));
    };
    // One message: how the panel is set up, what makes the message appear, how it is read, which
    // signal announces it and what it says. The words take the localizations as an argument, so
    // the same function gives the expected text before and after the switch.
    struct Case {
        const char *name;
        // The panel before the page starts, then what the user does.
        std::function<void(FakeSignInPanel &)> before;
        std::function<void(LoginViewModel &, FakeSignInPanel &)> act;
        Read read;
        Signal notify;
        Words words;
        // The panel's own text: the same in every language.
        bool fixed = false;
    };
    const auto hostReady = [](FakeSignInPanel &p) { p.hostReady = true; };
    const auto availabilityError = [](std::optional<QString> code, std::optional<QString> config = std::nullopt) {
        // The code and detail are captured by value because this function runs in the loop, long
        // after the helper has returned.
        return [code, config](FakeSignInPanel &p) { p.error = {code, config, std::nullopt}; };
    };
    const auto retry = [this](LoginViewModel &m, FakeSignInPanel &) {
        m.retryNow();
        settle();
    };
    // With typed false the form stays empty, which brings up the field errors; with true the
    // sign-in gets past them.
    const auto signInAs = [this, fill](bool typed) {
        return [this, fill, typed](LoginViewModel &m, FakeSignInPanel &) {
            if (typed)
                fill(m);
            m.login();
            settle();
        };
    };
    const std::vector<Case> cases = {
        {"e-mail not typed", hostReady, signInAs(false), &LoginViewModel::emailError, fields,
         [](const AppLocalizations &t) { return t.pleaseInputEmail(); }},
        {"password not typed", hostReady, signInAs(false), &LoginViewModel::passwordError, fields,
         [](const AppLocalizations &t) { return t.pleaseInputPassword(); }},
        {"captcha not typed",
         [](FakeSignInPanel &p) {
             p.hostReady = true;
             p.second = true;
             p.commConfig = Json{{"enable_login_local_captcha", 1}};
         },
         signInAs(true), &LoginViewModel::captchaError, fields, [](const AppLocalizations &t) { return t.pleaseInputAuthCaptcha(); }},
        {"configuration not loaded", availabilityError(QStringLiteral("CONFIG_ERROR"), QStringLiteral("timed out")), retry,
         &LoginViewModel::errorText, state, [](const AppLocalizations &t) { return t.cannotGetConfig() + QStringLiteral("\ntimed out"); }},
        {"no API host", availabilityError(QStringLiteral("API_HOST_ERROR")), retry, &LoginViewModel::errorText, state,
         [](const AppLocalizations &t) { return t.cannotConnectApiHost(); }},
        {"unknown availability error", availabilityError(std::nullopt), retry, &LoginViewModel::errorText, state,
         [](const AppLocalizations &t) { return t.cannotGetConfigError(); }},
        {"automatic retries used up", availabilityError(QStringLiteral("API_HOST_ERROR")),
         [this](LoginViewModel &m, FakeSignInPanel &) {
             m.retryNow();
             settle();
             // The waits add up to 62 seconds. Stepping one second at a time and settling after
             // each lets every failed retry arm the next countdown before the clock moves on.
             for (int second = 0; second < 2 + 4 + 8 + 16 + 32; ++second) {
                 clock.advance(1000);
                 settle();
             }
         },
         &LoginViewModel::errorText, state,
         [](const AppLocalizations &t) { return t.cannotConnectApiHost() + QLatin1Char('\n') + t.maxRetriesReached(); }},
        {"response format fault", {},
         [this](LoginViewModel &m, FakeSignInPanel &p) {
             // Queued after the start so that the manual retry meets it; the silent start would
             // have used it up without showing anything. The page replaces this type mismatch text
             // with its own message.
             p.availability.push_back(QStringLiteral("type 'int' is not a subtype of type 'String'"));
             m.retryNow();
             settle();
         },
         &LoginViewModel::errorText, state, [](const AppLocalizations &t) { return t.panelResponseFormatError(); }},
        {"sign-in failure without words", [](FakeSignInPanel &p) {
             p.hostReady = true;
             // Nothing follows the prefix, so there are no words to show and the page uses its
             // general sign-in message.
             p.loginFailure = QStringLiteral("Exception: ");
         },
         signInAs(true), &LoginViewModel::errorText, state, [](const AppLocalizations &t) { return t.loginFailedRetry(); }},
        {"no API host at the sign-in",
         [](FakeSignInPanel &p) {
             p.hostReady = true;
             p.baseUrl = QString();
         },
         signInAs(true), &LoginViewModel::errorText, state, [](const AppLocalizations &t) { return t.cannotConnectApiHost(); }},
        {"security check not completed",
         [this](FakeSignInPanel &p) {
             p.hostReady = true;
             p.second = true;
             p.commConfig = Json{{"enable_login_turnstile", 1}, {"turnstile_site_key", "site-key"}};
             // This changes the fixture, not the case's own panel, which is why the loop sets the
             // token again for each case.
             dialogToken = std::nullopt;
         },
         signInAs(true), &LoginViewModel::errorText, state, [](const AppLocalizations &t) { return t.securityVerificationRequired(); }},
        {"captcha picture not loaded",
         [](FakeSignInPanel &p) {
             p.hostReady = true;
             p.second = true;
             p.commConfig = Json{{"enable_login_local_captcha", 1}};
             for (int i = 0; i < 5; ++i)
                 p.captchas.push_back(QStringLiteral("Failed to load captcha"));
         },
         [this, fill](LoginViewModel &m, FakeSignInPanel &) {
             fill(m);
             // A code is typed as well, so that the missing picture is what stops the sign-in.
             m.setCaptchaCode(QStringLiteral("AB12"));
             m.login();
             settle();
         },
         &LoginViewModel::errorText, state, [](const AppLocalizations &t) { return t.captchaLoadFailedRefresh(); }},
        {"the panel's own words",
         [](FakeSignInPanel &p) {
             p.hostReady = true;
             p.loginFailure = QStringLiteral("Incorrect email or password");
         },
         signInAs(true), &LoginViewModel::errorText, state,
         [](const AppLocalizations &) { return QStringLiteral("Incorrect email or password"); }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The case before this one ended in Japanese.
        LanguageSwitch::to("en");
        dialogToken = QStringLiteral("cf-token");
        // Each case gets a panel of its own, so scripted answers cannot leak into the next. It is
        // declared before the model and therefore outlives it.
        FakeSignInPanel page;
        // The format fault needs no preparation, and calling an empty std::function would throw.
        if (c.before)
            c.before(page);
        LoginViewModelDeps d = deps();
        // The callbacks still write into the fixture; only the panel is replaced.
        d.panel = &page;
        LoginViewModel model(d);
        model.start();
        settle();
        c.act(model, page);
        const QString englishText = (model.*c.read)();
        EXPECT_EQ(englishText, c.words(appLocalizations()));
        // The mismatch is already reported, so the language step is skipped for this case.
        if (englishText != c.words(appLocalizations()))
            continue;

        // Created after the message appeared, so it counts only what the language change
        // announces.
        QSignalSpy announced(&model, c.notify);
        LanguageSwitch::to("ja");
        const QString japanese = c.words(appLocalizations());
        EXPECT_EQ((model.*c.read)(), japanese);
        // A translated message must really differ, or one with the same words in both languages
        // would pass the comparison above without proving anything. The panel's own text must stay
        // as it was.
        if (c.fixed)
            EXPECT_EQ(japanese, englishText);
        else
            EXPECT_NE(japanese, englishText);
        EXPECT_GE(announced.count(), 1);
        model.dispose();
    }
}

// The delay is 2 s doubled once per earlier retry: a count of 1 gives 4, and 4 gives 32. Larger
// counts stay at 32, and a negative count is treated like 0.
TEST(LoginRetryDelay, DoublesFromTwoToThirtyTwo)
{
    EXPECT_EQ(LoginViewModel::retryDelaySeconds(0), 2);
    EXPECT_EQ(LoginViewModel::retryDelaySeconds(1), 4);
    EXPECT_EQ(LoginViewModel::retryDelaySeconds(4), 32);
    EXPECT_EQ(LoginViewModel::retryDelaySeconds(9), 32);
    EXPECT_EQ(LoginViewModel::retryDelaySeconds(-1), 2);
}

} // namespace
