// The registration page's rules on the fake panel and a fake clock: the
// configuration it asks for, the invite code from the clipboard, the human
// checks, the registration and the sign-in after it, and a page closed while
// a request runs.
#include "language_switch.h"

#include "common/panel/ppanel_http.h"
#include "foundation/async.h"
#include "l10n/l10n.h"
#include "pages/login/register_view_model.h"
#include "support/fake_clock.h"
#include "support/panel/fake_panel_api.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Drives RegisterViewModel through fake dependencies and a fake clock. A panel request stays
// pending until the test completes or fails it by name, so the state can be checked while the
// request runs as well as after it. A typical test loads a configuration with startWith, fills the
// form, submits, answers the pending call and flushes, because the view model continues only when
// the queued work runs. Snack bars, stored credentials, dialogs and finished logins are collected
// in lists on the fixture, and further view models made with deps() write to the same lists.
QCoro::Task<std::optional<QString>> registerDialogAnswer(std::optional<QString> token) { co_return token; }
QCoro::Task<> registerNothing() { co_return; }

class RegisterViewModelTest : public ::testing::Test {
protected:
    FakeClock clock;
    FakePanelApi panel;
    QString clipboard;
    QStringList snacks;
    QStringList stored;
    QStringList dialogs;
    QStringList logins;
    int ossLoads = 0;
    // What both dialogs answer, the reCAPTCHA one and the Turnstile one; a cancelled dialog is an
    // empty optional or an empty string.
    std::optional<QString> dialogToken = QStringLiteral("dialog-token");
    // Declared last and so destroyed first, while the panel, the clock and the lists its
    // dependencies point to still exist.
    std::unique_ptr<RegisterViewModel> vm;

    void SetUp() override
    {
        // With a host set, start() asks for the configuration at once; ConfigurationFailures
        // removes it to reach the availability check.
        panel.setApiBaseUrl(QStringLiteral("https://panel.test/api/v1"));
        vm = std::make_unique<RegisterViewModel>(deps());
    }
    // The lambdas read the fixture when they are called, not when they are made, so a test can
    // change clipboard or dialogToken after the view model exists. The fixture must outlive every
    // view model built from the result.
    RegisterDeps deps()
    {
        RegisterDeps d;
        d.panel = &panel;
        d.ensureOssConfigLoaded = [this]() {
            ++ossLoads;
            return registerNothing();
        };
        d.readClipboard = [this]() { return clipboard; };
        // Kept as key=value in the order of writing, so one comparison covers the keys, the values
        // and their order.
        d.writeSecure = [this](const QString &key, const QString &value) { stored << key + QLatin1Char('=') + value; };
        d.recaptchaV3Dialog = [this](QObject *, QString key) {
            // The prefix tells which dialog was opened, and the rest shows which site key it was
            // given.
            dialogs << QStringLiteral("v3:") + key;
            return registerDialogAnswer(dialogToken);
        };
        d.turnstileDialog = [this](QObject *, QString key) {
            dialogs << QStringLiteral("turnstile:") + key;
            return registerDialogAnswer(dialogToken);
        };
        // Notes only the navigation mode. The steps behind a real login have their own tests and
        // do not run here.
        d.completeLogin = [this](std::function<bool()>, PanelLoginNavigation mode) {
            logins << panelLoginNavigationText(mode);
            return registerNothing();
        };
        d.showSnackBar = [this](const QString &text, qint64 ms, bool primary) {
            // One entry reads text|milliseconds|style, for example "Invite code auto-filled:
            // AB12|2000|primary".
            snacks << QStringLiteral("%1|%2|%3").arg(text).arg(ms).arg(primary ? "primary" : "plain");
        };
        return d;
    }
    // The first flush lets start() reach its request, which must be pending before it can be
    // answered; the second lets the view model take in the answer. A failed ASSERT leaves only
    // this helper, so the calling test goes on.
    void startWith(const QString &configJson)
    {
        vm->start();
        FakeClock::flush();
        ASSERT_TRUE(panel.completeJsonText("fetchEmailWhitelistConfig", configJson));
        FakeClock::flush();
        ASSERT_FALSE(vm->configLoading());
    }
    // The defaults pass the form's own checks: a complete address, and a password of nine
    // characters where eight are the minimum. They suit only configurations without further
    // required fields.
    void fill(const QString &email = QStringLiteral("new@x.io"))
    {
        vm->setEmail(email);
        vm->setPassword(QStringLiteral("password1"));
    }
    // After the flush the view model has either stopped with an error or is waiting for a dialog
    // or a panel call.
    void submit()
    {
        vm->submit();
        FakeClock::flush();
    }
    static CaptchaResult picture(const QString &id)
    {
        CaptchaResult result;
        result.id = id;
        // The bytes are made from the id, so c1 gives png-c1 and a test can tell whether the
        // picture and the id still belong together.
        result.imageBytes = QByteArray("png-") + id.toUtf8();
        return result;
    }
    // nth counts the registerAccount calls from 0, so 1 is the second attempt.
    QVariantList registerArgs(int nth = 0) const { return panel.args(QStringLiteral("registerAccount"), nth); }
};

TEST_F(RegisterViewModelTest, ConfigurationDecidesTheForm)
{
    startWith(QStringLiteral(R"({"is_email_verify": true, "is_invite_force": 1,
                                 "email_whitelist_suffix": ["@x.com", "", null, "@y.org"]})"));
    EXPECT_TRUE(vm->emailVerificationRequired());
    EXPECT_TRUE(vm->inviteCodeRequired());
    // The empty string and the null are dropped from the list, and the order of the others is
    // kept, since the first one is the default suffix.
    EXPECT_EQ(vm->allowedSuffixes(), (QStringList{QStringLiteral("@x.com"), QStringLiteral("@y.org")}));
    EXPECT_EQ(vm->firstSuffix(), std::optional<QString>(QStringLiteral("@x.com")));
    EXPECT_EQ(vm->captchaProviderName(), QStringLiteral("none"));
    // The host was known from the start, so the remote configuration was not needed.
    EXPECT_EQ(ossLoads, 0);

    // Only the number 1 and true switch a requirement on.
    RegisterViewModel other(deps());
    // Fed in directly, with no request. The text "1" and the number 2 both leave the requirement
    // off, and a suffix given as a bare string instead of a list counts as no whitelist.
    other.updateConfigFromData(json::parse(QStringLiteral(R"({"is_email_verify": "1", "is_invite_force": 2, "email_whitelist_suffix": "@x.com"})")));
    EXPECT_FALSE(other.emailVerificationRequired());
    EXPECT_FALSE(other.inviteCodeRequired());
    EXPECT_TRUE(other.allowedSuffixes().isEmpty());
    EXPECT_EQ(other.firstSuffix(), std::nullopt);
}

TEST_F(RegisterViewModelTest, ImageCheckLoadsAPictureAfterTheNextFrameAndKeepsItOnAFailedRefresh)
{
    startWith(QStringLiteral(R"({"enable_register_local_captcha": 1})"));
    EXPECT_TRUE(vm->needsImageCaptcha());
    // The configuration alone has triggered this request; the test has not called loadCaptcha yet.
    ASSERT_TRUE(panel.complete("fetchPpanelCaptchaGenerate", picture(QStringLiteral("c1"))));
    FakeClock::flush();
    EXPECT_EQ(vm->captchaId(), std::optional<QString>(QStringLiteral("c1")));
    vm->loadCaptcha();
    FakeClock::flush();
    ASSERT_TRUE(panel.fail("fetchPpanelCaptchaGenerate", QStringLiteral("captcha down")));
    FakeClock::flush();
    EXPECT_EQ(vm->errorText(), QStringLiteral("captcha down"));
    // Id and image are kept together: a new id beside the old picture, or the reverse, would make
    // a correctly typed text fail.
    EXPECT_EQ(vm->captchaId(), std::optional<QString>(QStringLiteral("c1")));
    EXPECT_EQ(vm->captchaImage(), QByteArray("png-c1"));
}

TEST_F(RegisterViewModelTest, ConfigurationFailures)
{
    // No API host even after the remote configuration: the host detail, or the fixed text.
    panel.setApiBaseUrl(std::nullopt);
    panel.setAvailabilityError(PanelAvailabilityError{QStringLiteral("API_HOST_ERROR"), std::nullopt, QStringLiteral("all 3 hosts failed")});
    vm->start();
    FakeClock::flush();
    // Without a host the remote configuration is loaded once, and only then is the availability
    // asked for.
    EXPECT_EQ(ossLoads, 1);
    ASSERT_TRUE(panel.complete("checkAvailability", false));
    FakeClock::flush();
    EXPECT_FALSE(vm->configLoading());
    EXPECT_EQ(vm->errorText(), QStringLiteral("all 3 hosts failed"));
    // With no host left there is nowhere to send the request, so it is not even tried.
    EXPECT_EQ(panel.callCount(QStringLiteral("fetchEmailWhitelistConfig")), 0);

    // Clears the detail, so the next view model has nothing to quote and falls back to the fixed
    // text.
    panel.setAvailabilityError({});
    RegisterViewModel noDetail(deps());
    noDetail.start();
    FakeClock::flush();
    ASSERT_TRUE(panel.complete("checkAvailability", false));
    FakeClock::flush();
    EXPECT_EQ(noDetail.errorText(), QStringLiteral("Cannot connect to API, all hosts are unavailable"));

    // A host chosen by the check meanwhile: the configuration is fetched.
    RegisterViewModel late(deps());
    late.start();
    FakeClock::flush();
    // Set while the check is still pending. The view model must read the host again after the
    // answer instead of keeping the missing one it saw at the start.
    panel.setApiBaseUrl(QStringLiteral("https://panel.test/api/v1"));
    ASSERT_TRUE(panel.complete("checkAvailability", true));
    FakeClock::flush();
    // The load is not over when the check succeeds; it ends with the configuration itself.
    EXPECT_TRUE(late.configLoading());
    ASSERT_TRUE(panel.completeJsonText("fetchEmailWhitelistConfig", QStringLiteral(R"({"is_invite_force": 1})")));
    FakeClock::flush();
    EXPECT_FALSE(late.configLoading());
    EXPECT_TRUE(late.inviteCodeRequired());
    EXPECT_EQ(late.errorText(), QString());

    RegisterViewModel refused(deps());
    refused.start();
    FakeClock::flush();
    ASSERT_TRUE(panel.fail("fetchEmailWhitelistConfig", QStringLiteral("Failed to fetch email whitelist config: response data is empty")));
    FakeClock::flush();
    EXPECT_FALSE(refused.configLoading());
    // The panel's message reaches the banner unchanged, and loading ends although nothing was
    // received.
    EXPECT_EQ(refused.errorText(), QStringLiteral("Failed to fetch email whitelist config: response data is empty"));
}

TEST_F(RegisterViewModelTest, ClipboardInviteCodeFillsAnEmptyFieldAfterHalfASecond)
{
    // The blanks around the link must not keep the code from being found.
    clipboard = QStringLiteral("  https://x.io/#/register?code=AB12  ");
    vm->start();
    FakeClock::flush();
    // 499 ms is one short of the delay, so the field must still be empty; the next millisecond
    // completes the 500.
    clock.advance(499);
    EXPECT_EQ(vm->inviteCode(), QString());
    clock.advance(1);
    EXPECT_EQ(vm->inviteCode(), QStringLiteral("AB12"));
    EXPECT_EQ(snacks, QStringList{QStringLiteral("Invite code auto-filled: AB12|2000|primary")});

    // A code typed meanwhile stays.
    snacks.clear();
    RegisterViewModel typed(deps());
    typed.start();
    FakeClock::flush();
    clock.advance(200);
    // Typed at 200 ms, before the timer fires at 200 + 300 = 500 ms. The field must be looked at
    // when the timer fires, not when it is started.
    typed.setInviteCode(QStringLiteral("MINE"));
    clock.advance(300);
    EXPECT_EQ(typed.inviteCode(), QStringLiteral("MINE"));
    EXPECT_TRUE(snacks.isEmpty());

    // Text without a code changes nothing.
    clipboard = QStringLiteral("hello there");
    RegisterViewModel plain(deps());
    plain.start();
    FakeClock::flush();
    // Twice the delay, so an empty field here means that nothing was found, not that the timer is
    // still running.
    clock.advance(1000);
    EXPECT_EQ(plain.inviteCode(), QString());
    EXPECT_TRUE(snacks.isEmpty());
}

TEST_F(RegisterViewModelTest, WhitelistRegistrationSendsNameWithSuffixStoresCredentialsAndSignsIn)
{
    startWith(QStringLiteral(R"({"is_email_verify": 1, "email_whitelist_suffix": ["@x.com", "@y.org"]})"));
    vm->setEmail(QStringLiteral(" bob "));
    vm->setSelectedSuffix(QStringLiteral("@y.org"));
    vm->setPassword(QStringLiteral("password1"));
    vm->setInviteCode(QStringLiteral(" inv "));
    vm->setEmailCode(QStringLiteral("123456"));
    submit();
    // The request has gone out but is unanswered, which is the only time registering can be seen
    // as true here.
    ASSERT_EQ(panel.pendingCount(QStringLiteral("registerAccount")), 1);
    EXPECT_TRUE(vm->registering());
    // captcha, id, cfToken, e-mail, e-mail code, invite (as typed), password, reCAPTCHA data
    EXPECT_EQ(registerArgs(), (QVariantList{QVariant(), QVariant(), QVariant(), QStringLiteral("bob@y.org"), QStringLiteral("123456"),
                                            QStringLiteral(" inv "), QStringLiteral("password1"), QVariant()}));
    ASSERT_TRUE(panel.completeJsonText("registerAccount", QStringLiteral(R"({"token": "t"})")));
    FakeClock::flush();
    // The credentials are written once the registration has succeeded and before the sign-in is
    // answered, so a failed sign-in does not lose them.
    EXPECT_EQ(stored, (QStringList{QStringLiteral("email=bob@y.org"), QStringLiteral("password=password1")}));
    ASSERT_EQ(panel.pendingCount(QStringLiteral("login")), 1);
    // The sign-in uses the joined address, not the bare name typed in the form. The remaining
    // arguments are not compared.
    EXPECT_EQ(panel.args(QStringLiteral("login")).mid(0, 2), (QVariantList{QStringLiteral("bob@y.org"), QStringLiteral("password1")}));
    ASSERT_TRUE(panel.completeJsonText("login", QStringLiteral(R"({"token": "t"})")));
    FakeClock::flush();
    // The navigation differs from the default of completePanelLogin, which is replace.
    EXPECT_EQ(logins, QStringList{QStringLiteral("PanelLoginNavigation.resetStack")});
    EXPECT_FALSE(vm->registering());
    EXPECT_EQ(vm->errorText(), QString());
}

TEST_F(RegisterViewModelTest, FormAndChecksStopBeforeAnyRequest)
{
    startWith(QStringLiteral(R"({"is_invite_force": 1})"));
    // A well-formed address typed with a leading blank is refused.
    fill(QStringLiteral(" a@b.co"));
    submit();
    EXPECT_EQ(vm->emailError(), QStringLiteral("Please input email address"));
    // Both fields report at once: the form check does not stop at the first bad field, unlike
    // registerCheck, which returns a single message.
    EXPECT_EQ(vm->inviteCodeError(), QStringLiteral("Please input the invitation code"));
    fill();
    // Five characters, three below the minimum; address and invitation code are valid now, so only
    // the password can stop the submit.
    vm->setPassword(QStringLiteral("short"));
    vm->setInviteCode(QStringLiteral("I"));
    submit();
    EXPECT_FALSE(vm->passwordError().isEmpty());
    EXPECT_EQ(panel.callCount(QStringLiteral("registerAccount")), 0);
    EXPECT_FALSE(vm->registering());
}

TEST_F(RegisterViewModelTest, ImageCheckRefusalShowsTheMessageAndFetchesANewPicture)
{
    startWith(QStringLiteral(R"({"enable_register_captcha": 1})"));
    // The first picture never arrives, so the view model has no captcha id although a text can be
    // typed.
    ASSERT_TRUE(panel.fail("fetchPpanelCaptchaGenerate", QStringLiteral("no picture")));
    FakeClock::flush();
    fill();
    vm->setCaptchaCode(QStringLiteral("ab12"));
    submit();
    // The text is there but the id is missing, so the last step of registerCheck speaks and no
    // request goes out.
    EXPECT_EQ(vm->errorText(), QStringLiteral("Failed to load captcha. Tap the image to refresh"));
    EXPECT_EQ(panel.callCount(QStringLiteral("registerAccount")), 0);

    vm->loadCaptcha();
    FakeClock::flush();
    ASSERT_TRUE(panel.complete("fetchPpanelCaptchaGenerate", picture(QStringLiteral("c2"))));
    FakeClock::flush();
    vm->setCaptchaCode(QStringLiteral(" ab12 "));
    submit();
    EXPECT_EQ(vm->errorText(), QString());
    // The text is sent trimmed, " ab12 " as ab12, together with the id of the picture now shown.
    EXPECT_EQ(registerArgs().mid(0, 2), (QVariantList{QStringLiteral("ab12"), QStringLiteral("c2")}));
    ASSERT_TRUE(panel.fail("registerAccount", QStringLiteral("Captcha verification failed")));
    FakeClock::flush();
    EXPECT_EQ(vm->errorText(), QStringLiteral("Captcha verification failed"));
    // The two earlier picture requests have been answered, so the pending one was started by the
    // refusal.
    EXPECT_EQ(panel.pendingCount(QStringLiteral("fetchPpanelCaptchaGenerate")), 1);
    EXPECT_FALSE(vm->registering());
    EXPECT_TRUE(logins.isEmpty());
}

// Which check asks for a token, how it is obtained and where it goes.
TEST_F(RegisterViewModelTest, HumanChecks)
{
    struct Row {
        const char *name;
        const char *config;
        // Decides where the token goes: true sends it as argument 2, cfToken, and false as
        // argument 7, the reCAPTCHA data.
        bool secondDialect;
        const char *inlineToken; // nullptr: the user did not complete the inline check
        std::optional<QString> dialogAnswer;
        QStringList dialogs;
        const char *error; // nullptr: registered
        const char *cfToken;
        const char *recaptcha;
    };
    const QString v3 = QStringLiteral(R"({"is_recaptcha": 1, "captcha_type": "recaptcha_v3", "recaptcha_v3_site_key": "k3"})");
    const QString turnstile = QStringLiteral(R"({"enable_register_turnstile": 1, "turnstile_site_key": "kt"})");
    // This one names no captcha_type, and the rows show it handled as the inline tick box: no
    // dialog is ever opened for it.
    const QString v2 = QStringLiteral(R"({"is_recaptcha": 1, "recaptcha_site_key": "k2"})");
    const std::optional<QString> none;
    // The v3 check always asks through its dialog. Turnstile opens its dialog only if there is no
    // inline token, and a token such as " it " is trimmed to it. The v2 check has only the inline
    // token, so the row "v2 not ticked" offers a dialog answer that must stay unused. An empty
    // dialog answer counts as cancelled, like a missing one.
    const Row rows[] = {
        {"v3 cancelled", "v3", false, nullptr, none, {"v3:k3"}, "Please complete security verification", nullptr, nullptr},
        {"v3 answered", "v3", false, nullptr, QStringLiteral("d3"), {"v3:k3"}, nullptr, nullptr, "d3"},
        {"v3 answered, second dialect", "v3", true, nullptr, QStringLiteral("d3"), {"v3:k3"}, nullptr, "d3", nullptr},
        {"turnstile not completed inline", "turnstile", true, nullptr, QStringLiteral("dt"), {"turnstile:kt"}, nullptr, "dt", nullptr},
        {"turnstile dialog cancelled", "turnstile", true, nullptr, QStringLiteral(""), {"turnstile:kt"},
         "Please complete security verification", nullptr, nullptr},
        {"turnstile completed inline", "turnstile", true, " it ", none, {}, nullptr, "it", nullptr},
        {"turnstile inline, primary dialect", "turnstile", false, "it", none, {}, nullptr, nullptr, "it"},
        {"v2 not ticked", "v2", false, nullptr, QStringLiteral("never"), {}, "Please complete security verification", nullptr, nullptr},
        {"v2 ticked", "v2", false, "t2", none, {}, nullptr, nullptr, "t2"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Starts the call counts again, so the counts of 0 and 1 below hold for each row by
        // itself. The host and the remote configuration are set anew after it.
        panel.reset();
        panel.setApiBaseUrl(QStringLiteral("https://panel.test/api/v1"));
        panel.setRemoteConfigJsonText(row.secondDialect ? QStringLiteral(R"({"type":"ppanel"})") : QStringLiteral(R"({"type":"v2board"})"));
        dialogs.clear();
        dialogToken = row.dialogAnswer;
        // A new view model for each row, so that no token, error or configuration is carried over.
        vm = std::make_unique<RegisterViewModel>(deps());
        const QString name = QString::fromUtf8(row.config);
        // Any name other than v3 and v2 means the Turnstile configuration.
        startWith(name == QLatin1String("v3") ? v3 : name == QLatin1String("v2") ? v2 : turnstile);
        if (row.inlineToken)
            vm->setHumanToken(QString::fromUtf8(row.inlineToken));
        fill();
        submit();
        QStringList expectedDialogs;
        for (const QString &d : row.dialogs)
            expectedDialogs << d;
        EXPECT_EQ(dialogs, expectedDialogs);
        if (row.error) {
            EXPECT_EQ(vm->errorText(), QString::fromUtf8(row.error));
            EXPECT_EQ(panel.callCount(QStringLiteral("registerAccount")), 0);
            EXPECT_FALSE(vm->registering());
            // Nothing was sent, so there are no arguments to compare.
            continue;
        }
        ASSERT_EQ(panel.callCount(QStringLiteral("registerAccount")), 1);
        const QVariantList args = registerArgs();
        // An empty QVariant is expected where the row names no token, so a token sent in both
        // places would fail one of the two checks.
        EXPECT_EQ(args[2], row.cfToken ? QVariant(QString::fromUtf8(row.cfToken)) : QVariant());
        EXPECT_EQ(args[7], row.recaptcha ? QVariant(QString::fromUtf8(row.recaptcha)) : QVariant());
    }
}

TEST_F(RegisterViewModelTest, WebCheckRefusalForgetsTheTokenSoTheNextAttemptAsksAgain)
{
    startWith(QStringLiteral(R"({"enable_register_turnstile": 1, "turnstile_site_key": "kt"})"));
    vm->setHumanToken(QStringLiteral("inline"));
    fill();
    submit();
    ASSERT_TRUE(panel.fail("registerAccount", QStringLiteral("Security verification failed")));
    FakeClock::flush();
    EXPECT_EQ(vm->errorText(), QStringLiteral("Security verification failed"));
    // The token has been used for the refused attempt and must not be sent a second time.
    EXPECT_FALSE(vm->hasHumanToken());
    // This configuration has no picture check, so the refusal must not load a picture either.
    EXPECT_EQ(panel.callCount(QStringLiteral("fetchPpanelCaptchaGenerate")), 0);
    submit();
    // The first attempt used the inline token and opened no dialog; with the token gone, the
    // second attempt opens one.
    EXPECT_EQ(dialogs, QStringList{QStringLiteral("turnstile:kt")});
    // Index 1 is the second registration, which carries the dialog's answer and not the old inline
    // token.
    EXPECT_EQ(registerArgs(1)[7], QVariant(QStringLiteral("dialog-token")));
}

TEST_F(RegisterViewModelTest, SignInFailureAfterRegistrationKeepsTheCredentials)
{
    // An empty configuration requires nothing beyond address and password, so the submit goes
    // straight to the registration.
    startWith(QStringLiteral("{}"));
    fill();
    submit();
    ASSERT_TRUE(panel.completeJsonText("registerAccount", QStringLiteral("{}")));
    FakeClock::flush();
    ASSERT_TRUE(panel.fail("login", QStringLiteral("Login failed")));
    FakeClock::flush();
    EXPECT_EQ(vm->errorText(), QStringLiteral("Login failed"));
    // Address and password stay stored: the account exists by now, and only the sign-in has
    // failed.
    EXPECT_EQ(stored.size(), 2);
    EXPECT_TRUE(logins.isEmpty());
    EXPECT_FALSE(vm->registering());
}

TEST_F(RegisterViewModelTest, ClosedPageGetsNoCallback)
{
    // During the configuration load.
    vm->start();
    FakeClock::flush();
    // Disposed but not destroyed, so the test can still read the object and see that the late
    // answer changed nothing.
    vm->dispose();
    ASSERT_TRUE(panel.completeJsonText("fetchEmailWhitelistConfig", QStringLiteral(R"({"is_email_verify": 1})")));
    FakeClock::flush();
    // Still loading, because even the end of the load is a change of state that a closed page must
    // not make.
    EXPECT_TRUE(vm->configLoading());
    EXPECT_FALSE(vm->emailVerificationRequired());

    // During a registration: the account exists, so the credentials are kept, but nothing signs in.
    panel.reset();
    panel.setApiBaseUrl(QStringLiteral("https://panel.test/api/v1"));
    vm = std::make_unique<RegisterViewModel>(deps());
    startWith(QStringLiteral("{}"));
    fill();
    submit();
    vm->dispose();
    ASSERT_TRUE(panel.completeJsonText("registerAccount", QStringLiteral("{}")));
    FakeClock::flush();
    // The answer to the registration arrives after the page was closed, so the sign-in that
    // normally follows is left out.
    EXPECT_EQ(panel.callCount(QStringLiteral("login")), 0);
    EXPECT_TRUE(logins.isEmpty());
    // The flag keeps the value it had at dispose(); no later step resets it.
    EXPECT_TRUE(vm->registering());

    // During the e-mail code request, and a page destroyed outright.
    panel.reset();
    panel.setApiBaseUrl(QStringLiteral("https://panel.test/api/v1"));
    vm = std::make_unique<RegisterViewModel>(deps());
    // startWith has already answered the configuration, so the only open request below is the one
    // for the e-mail code.
    startWith(QStringLiteral(R"({"is_email_verify": 1})"));
    fill();
    vm->sendEmailVerificationCode();
    FakeClock::flush();
    EXPECT_TRUE(vm->sendingCode());
    vm->dispose();
    ASSERT_TRUE(panel.completeVoid("sendEmailVerify"));
    FakeClock::flush();
    // A successful send must not show its message once the page is closed.
    EXPECT_TRUE(snacks.isEmpty());
    EXPECT_TRUE(vm->sendingCode());

    vm = std::make_unique<RegisterViewModel>(deps());
    // Takes the configuration in directly, so this view model needs no start() and leaves no
    // configuration request open.
    vm->updateConfigFromData(json::parse(QStringLiteral(R"({"is_email_verify": 1})")));
    fill();
    vm->sendEmailVerificationCode();
    FakeClock::flush();
    // Destroys the view model while its request is pending. The answer below must not reach the
    // deleted object, so the waiting coroutine has to notice that its owner is gone.
    vm.reset();
    ASSERT_TRUE(panel.completeVoid("sendEmailVerify"));
    FakeClock::flush();
    EXPECT_TRUE(snacks.isEmpty());
}

TEST_F(RegisterViewModelTest, EmailCodeGoesToTheResolvedAddressAndAnEmptyOneSendsNothing)
{
    startWith(QStringLiteral(R"({"is_email_verify": 1, "email_whitelist_suffix": ["@x.com"]})"));
    // No name has been typed. The suffix alone would be @x.com, which is no address, so the
    // request is stopped with a message.
    vm->sendEmailVerificationCode();
    FakeClock::flush();
    EXPECT_EQ(vm->errorText(), QStringLiteral("Please input email"));
    EXPECT_EQ(panel.callCount(QStringLiteral("sendEmailVerify")), 0);

    vm->setEmail(QStringLiteral("bob"));
    vm->sendEmailVerificationCode();
    FakeClock::flush();
    EXPECT_EQ(panel.args(QStringLiteral("sendEmailVerify")), (QVariantList{QStringLiteral("bob@x.com"), false}));
    ASSERT_TRUE(panel.fail("sendEmailVerify", QStringLiteral("Too many requests")));
    FakeClock::flush();
    EXPECT_EQ(vm->errorText(), QStringLiteral("Too many requests"));
    // A refused send starts no countdown and clears the sending flag, so the user can ask again at
    // once.
    EXPECT_FALSE(vm->countdown()->isActive());
    EXPECT_FALSE(vm->sendingCode());
}

// The form's and the banner's messages, made while the page read in
// English, read in Japanese after a switch of the language.
TEST_F(RegisterViewModelTest, MessagesFollowALanguageChange)
{
    const LanguageSwitch language;
    using M = ShownMessage<RegisterViewModel>;
    // Two requirements and a whitelist, so that one submit can leave errors in several fields at
    // the same time.
    startWith(QStringLiteral(R"({"is_email_verify": 1, "is_invite_force": 1, "email_whitelist_suffix": ["@x.com"]})"));
    // The other fields stay empty, so the submit below fails on address, password, invitation code
    // and e-mail code together.
    vm->setPassword(QStringLiteral("short"));
    submit();
    // The code asked for without an address: the banner.
    vm->sendEmailVerificationCode();
    FakeClock::flush();
    // Each entry pairs a getter of the view model with the text it must show in the language now
    // active. A message stored as finished text would stay English and fail here. The address
    // field and the banner expect the same text but come from different steps, the submit and the
    // request for a code.
    expectMessagesFollowJapanese<RegisterViewModel>(
        *vm,
        {M{"e-mail", &RegisterViewModel::emailError, [](const AppLocalizations &t) { return t.emailInput(); }},
         M{"password", &RegisterViewModel::passwordError,
           [](const AppLocalizations &t) { return t.passwordInputMustBeAtLeast8Characters(); }},
         M{"invite code", &RegisterViewModel::inviteCodeError, [](const AppLocalizations &t) { return t.inviteCodeInputRequiredDesc(); }},
         M{"e-mail code", &RegisterViewModel::emailCodeError, [](const AppLocalizations &t) { return t.pleaseInputEmailCode(); }},
         M{"banner", &RegisterViewModel::errorText, [](const AppLocalizations &t) { return t.emailInput(); }}});
    // The switch of language must not send the form, and the failed submit has not sent it either.
    EXPECT_EQ(panel.callCount(QStringLiteral("registerAccount")), 0);
}

} // namespace
