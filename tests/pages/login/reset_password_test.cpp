// The password reset page's rules on the fake panel: the reset check
// settings, the check chosen per dialect, the reset steps and their failures.
#include "language_switch.h"

#include "common/panel/ppanel_http.h"
#include "foundation/async.h"
#include "l10n/l10n.h"
#include "pages/login/reset_password_view_model.h"
#include "support/fake_clock.h"
#include "support/panel/fake_panel_api.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The token is taken by value, so the coroutine frame owns its copy and a test may change
// dialogToken afterwards without altering an answer already given.
QCoro::Task<std::optional<QString>> answer(std::optional<QString> token) { co_return token; }

// Wires the view model to a fake panel, a scripted security dialog and recorders for the snack bar
// and the closing of the page. Requests to the panel stay pending until a test completes or fails
// them by name, which lets it look at the state in between.
class ResetPasswordTest : public ::testing::Test {
protected:
    FakeClock clock;
    FakePanelApi panel;
    QStringList snacks;
    int closed = 0;
    int dialogs = 0;
    // What the dialog answers each time it opens. It is read at that moment, so a test can change
    // it between two submits; an empty optional is a dialog that yields no token.
    std::optional<QString> dialogToken = QStringLiteral("cf-token");
    // Declared last and so destroyed first, while the panel and the counters that its callbacks
    // refer to still exist.
    std::unique_ptr<ResetPasswordViewModel> vm;

    void SetUp() override
    {
        ResetPasswordDeps d;
        d.panel = &panel;
        d.turnstileDialog = [this](QObject *, QString) {
            ++dialogs;
            return answer(dialogToken);
        };
        // Text and duration are joined by a bar, so one string comparison checks both, as in
        // "...please login again|4000".
        d.showSnackBar = [this](const QString &text, qint64 ms) { snacks << QStringLiteral("%1|%2").arg(text).arg(ms); };
        d.closePage = [this]() { ++closed; };
        vm = std::make_unique<ResetPasswordViewModel>(d);
    }
    void secondDialect() { panel.setRemoteConfigJsonText(QStringLiteral(R"({"type":"ppanel"})")); }
    // The stray spaces are deliberate: they show whether a value is trimmed on its way to the
    // panel.
    void fill()
    {
        vm->setEmail(QStringLiteral(" a@b.co"));
        vm->setCode(QStringLiteral("123456 "));
        vm->setPassword(QStringLiteral(" secret"));
    }
    // The first flush lets start() get as far as its settings request, the second lets the answer
    // reach the view model. Pass an empty string to answer nothing. With settings given, a request
    // must be pending; a failed ASSERT leaves only this helper, and the test itself goes on.
    void startAndSettle(const QString &settingsJson)
    {
        vm->start();
        FakeClock::flush();
        if (!settingsJson.isEmpty())
            ASSERT_TRUE(panel.completeJsonText("fetchEmailWhitelistConfig", settingsJson));
        FakeClock::flush();
    }
    // Runs the reset up to its next wait. If the checks pass, the panel call is then pending and
    // the test decides how it ends.
    void submit()
    {
        vm->resetPassword();
        FakeClock::flush();
    }
    static CaptchaResult picture(const QString &id)
    {
        CaptchaResult result;
        result.id = id;
        result.imageBytes = QByteArray("png");
        return result;
    }
};

// With this dialect the settings count as loaded without any request, so the reset goes straight
// to the panel with null in the three check values.
TEST_F(ResetPasswordTest, PrimaryDialectNeverAsksForAChecksAndSendsNoCheckValues)
{
    panel.setRemoteConfigJsonText(QStringLiteral(R"({"type":"v2board"})"));
    startAndSettle(QString());
    EXPECT_EQ(panel.callCount("fetchEmailWhitelistConfig"), 0);
    EXPECT_TRUE(vm->captchaSettingsLoaded());
    fill();
    submit();
    ASSERT_EQ(panel.callCount("resetPassword"), 1);
    // Captcha, id and token absent; e-mail, code and password as typed.
    EXPECT_EQ(panel.args("resetPassword"),
              (QVariantList{QVariant(), QVariant(), QVariant(), QStringLiteral(" a@b.co"), QStringLiteral("123456 "), QStringLiteral(" secret")}));
    // Only the panel's answer brings the success steps: the message, the closing of the page and
    // the end of submitting.
    panel.completeVoid("resetPassword");
    FakeClock::flush();
    EXPECT_EQ(snacks, QStringList{QStringLiteral("Password reset successfully, please login again|4000")});
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(vm->submitting());
}

// One submit reports all three empty fields together; the checks do not stop at the first.
TEST_F(ResetPasswordTest, EmptyFieldsAreRefusedWithoutARequest)
{
    startAndSettle(QString());
    submit();
    EXPECT_EQ(vm->emailError(), QStringLiteral("Please input email address"));
    EXPECT_EQ(vm->codeError(), QStringLiteral("Please input the email code"));
    EXPECT_EQ(vm->passwordError(), QStringLiteral("Please input the new password"));
    EXPECT_EQ(panel.callCount("resetPassword"), 0);
}

// A failed fetch still ends as loaded, with no check required. The submit neither waits nor asks
// for the settings again, so the count stays at 1.
TEST_F(ResetPasswordTest, FailingSettingsMeanNoCheckAndNoSecondFetch)
{
    secondDialect();
    vm->start();
    FakeClock::flush();
    panel.fail("fetchEmailWhitelistConfig", QStringLiteral("down"));
    FakeClock::flush();
    EXPECT_TRUE(vm->captchaSettingsLoaded());
    EXPECT_FALSE(vm->needsImageCaptcha());
    fill();
    submit();
    EXPECT_EQ(panel.callCount("fetchEmailWhitelistConfig"), 1);
    EXPECT_EQ(panel.callCount("resetPassword"), 1);
    EXPECT_EQ(dialogs, 0);
}

TEST_F(ResetPasswordTest, ImageCaptchaIsSentAndARefusalFetchesANewPicture)
{
    secondDialect();
    startAndSettle(QStringLiteral(R"({"enable_reset_local_captcha":1})"));
    ASSERT_TRUE(vm->needsImageCaptcha());
    // This succeeds only if the view model asked for a picture by itself once the settings
    // required one.
    ASSERT_TRUE(panel.complete("fetchPpanelCaptchaGenerate", picture(QStringLiteral("c1"))));
    FakeClock::flush();
    fill();
    submit();
    EXPECT_EQ(vm->captchaError(), QStringLiteral("Please enter the captcha"));
    EXPECT_EQ(panel.callCount("resetPassword"), 0);
    // Unlike the e-mail, code and password, the captcha is trimmed: " x7 " is sent as "x7",
    // together with the id of the picture it belongs to.
    vm->setCaptchaCode(QStringLiteral(" x7 "));
    submit();
    ASSERT_EQ(panel.callCount("resetPassword"), 1);
    EXPECT_EQ(panel.args("resetPassword").mid(0, 3), (QVariantList{QStringLiteral("x7"), QStringLiteral("c1"), QVariant()}));
    panel.fail("resetPassword", QStringLiteral("Wrong code"));
    FakeClock::flush();
    EXPECT_EQ(vm->errorText(), QStringLiteral("Wrong code"));
    // The first picture request was completed above, so the one pending now was started by the
    // refusal. The typed fields stay and the page remains open for another try.
    EXPECT_EQ(panel.pendingCount("fetchPpanelCaptchaGenerate"), 1);
    EXPECT_EQ(vm->email(), QStringLiteral(" a@b.co"));
    EXPECT_EQ(closed, 0);
    EXPECT_TRUE(snacks.isEmpty());
}

TEST_F(ResetPasswordTest, TurnstileTokenIsSentAndAMissingOneStopsTheReset)
{
    secondDialect();
    startAndSettle(QStringLiteral(R"({"enable_reset_turnstile":1,"turnstile_site_key":" key-1 "})"));
    fill();
    // The dialog now ends without a token, which must stop the reset before any request is made.
    dialogToken.reset();
    submit();
    EXPECT_EQ(vm->errorText(), QStringLiteral("Please complete security verification"));
    EXPECT_EQ(panel.callCount("resetPassword"), 0);
    dialogToken = QStringLiteral("cf-token");
    submit();
    ASSERT_EQ(panel.callCount("resetPassword"), 1);
    EXPECT_EQ(panel.args("resetPassword").mid(0, 3), (QVariantList{QVariant(), QVariant(), QStringLiteral("cf-token")}));
    // The dialog opens anew for each submit: two openings, but only the second led to a request.
    EXPECT_EQ(dialogs, 2);
}

TEST_F(ResetPasswordTest, CodeIsSentForTheResetAndAClosedPageChangesNothing)
{
    startAndSettle(QString());
    vm->sendEmailVerificationCode();
    FakeClock::flush();
    EXPECT_EQ(vm->errorText(), QStringLiteral("Please input email address"));
    vm->setEmail(QStringLiteral("a@b.co"));
    vm->sendEmailVerificationCode();
    FakeClock::flush();
    EXPECT_TRUE(vm->sendingCode());
    EXPECT_EQ(panel.args("sendEmailVerify"), (QVariantList{QStringLiteral("a@b.co"), true}));
    panel.completeVoid("sendEmailVerify");
    FakeClock::flush();
    EXPECT_FALSE(vm->sendingCode());
    EXPECT_TRUE(vm->countdown()->isActive());

    fill();
    submit();
    // The view model is destroyed while its reset request is still pending. The late success must
    // then neither close the page nor add a message.
    vm.reset();
    panel.completeVoid("resetPassword");
    FakeClock::flush();
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(snacks.size(), 1); // the code's confirmation only
}

// The form's and the banner's messages, made while the page read in
// English, read in Japanese after a switch of the language.
TEST_F(ResetPasswordTest, MessagesFollowALanguageChange)
{
    const LanguageSwitch language;
    using M = ShownMessage<ResetPasswordViewModel>;
    startAndSettle(QString());
    // The empty form fills the three field errors; the code request after it fills the banner, so
    // all four messages exist before the language changes.
    submit();
    vm->sendEmailVerificationCode();
    FakeClock::flush();
    expectMessagesFollowJapanese<ResetPasswordViewModel>(
        *vm,
        {M{"e-mail", &ResetPasswordViewModel::emailError, [](const AppLocalizations &t) { return t.pleaseInputEmail(); }},
         M{"code", &ResetPasswordViewModel::codeError, [](const AppLocalizations &t) { return t.pleaseInputEmailCode(); }},
         M{"password", &ResetPasswordViewModel::passwordError, [](const AppLocalizations &t) { return t.pleaseInputNewPassword(); }},
         M{"banner", &ResetPasswordViewModel::errorText, [](const AppLocalizations &t) { return t.pleaseInputEmail(); }}});
    EXPECT_EQ(panel.callCount("resetPassword"), 0);
}

} // namespace
