// The change password page: its checks and the steps after a change, on the
// fake panel.
#include "language_switch.h"

#include "foundation/async.h"
#include "pages/login/change_password_view_model.h"
#include "support/fake_clock.h"
#include "support/panel/fake_panel_api.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Checks the password rules as plain functions, then runs the view model's submit against a fake
// panel. The fixture replaces every outside action with a lambda that adds a line to one list, so
// the order of the steps can be compared as a whole. Panel requests stay pending until a test
// answers them, and each answer needs a flush before the next request can be expected. A true
// result leads through clearing the session and the profile to the restart at the gate; a false
// one or a failure ends the run early.
TEST(ChangePasswordRules, ValidationTable)
{
    struct Row {
        const char *current, *next, *confirm;
        const char *currentError, *nextError, *confirmError;
    };
    // Each field is judged by its own rule: in the second row "abcde" is too short, yet its equal
    // confirmation has no error. Six characters are enough, and the comparison respects case. The
    // last row shows that spaces count: " " is a current password, and " abcde" reaches six only
    // with its leading space.
    const Row rows[] = {
        {"", "", "", "Please input the current password", "Please input the new password", "Confirm new password"},
        {"old", "abcde", "abcde", "", "Password length cannot be less than 6", ""},
        {"old", "abcdef", "abcdef", "", "", ""},
        {"old", "abcdef", "ABCDEF", "", "", "Two input passwords do not match"},
        {" ", " abcde", " abcde", "", "", ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.next);
        EXPECT_EQ(ChangePasswordViewModel::currentPasswordMessage(QString::fromUtf8(row.current)), QString::fromUtf8(row.currentError));
        EXPECT_EQ(ChangePasswordViewModel::newPasswordMessage(QString::fromUtf8(row.next)), QString::fromUtf8(row.nextError));
        EXPECT_EQ(ChangePasswordViewModel::confirmPasswordMessage(QString::fromUtf8(row.confirm), QString::fromUtf8(row.next)),
                  QString::fromUtf8(row.confirmError));
    }
}

class ChangePasswordTest : public ::testing::Test {
protected:
    FakeClock clock;
    FakePanelApi panel;
    QStringList steps;
    // Read when the store callback runs, not when it is made, so a test can still change it after
    // SetUp.
    bool storeAccepts = true;
    std::unique_ptr<ChangePasswordViewModel> vm;

    void SetUp() override
    {
        ChangePasswordDeps d;
        d.panel = &panel;
        d.showSnackBar = [this](const QString &text, qint64 ms) { steps << QStringLiteral("snack:%1|%2").arg(text).arg(ms); };
        d.resetTicketUnread = [this]() { steps << QStringLiteral("tickets"); };
        d.updateTray = [this]() { steps << QStringLiteral("tray"); };
        d.rememberPassword = [this](const QString &password) {
            steps << QStringLiteral("remember:") + password;
            return storeAccepts;
        };
        d.forgetPassword = [this]() { steps << QStringLiteral("forget"); };
        d.restartAtGate = [this]() { steps << QStringLiteral("gate"); };
        vm = std::make_unique<ChangePasswordViewModel>(d);
        // The outer spaces are deliberate: they must reach the panel and the store unchanged, as
        // trimming would alter the password.
        vm->setCurrentPassword(QStringLiteral(" old "));
        vm->setNewPassword(QStringLiteral("newpass "));
        vm->setConfirmPassword(QStringLiteral("newpass "));
    }
    void submitAndAnswer(bool result)
    {
        vm->submit();
        // Lets submit reach its panel request; only then is there something to answer.
        FakeClock::flush();
        ASSERT_TRUE(vm->submitting());
        ASSERT_TRUE(panel.complete("changePassword", result));
        FakeClock::flush();
        // The two clearing requests are made one after the other, so each is answered and flushed
        // before the next. After a false result neither is made, which is why these calls are not
        // asserted.
        panel.completeVoid("clearLocalPanelSession");
        FakeClock::flush();
        panel.completeVoid("clearSubscriptionProfile");
        FakeClock::flush();
    }
};

TEST_F(ChangePasswordTest, SuccessRunsTheStepsInOrderAndRestartsAtTheGate)
{
    submitAndAnswer(true);
    EXPECT_EQ(panel.args("changePassword"), (QVariantList{QStringLiteral(" old "), QStringLiteral("newpass ")}));
    // The new password is remembered before the restart, with its trailing space kept. The restart
    // comes last, after the tray has been updated.
    EXPECT_EQ(steps, (QStringList{"snack:Password changed successfully, please log in again|4000", "tickets", "remember:newpass ", "tray", "gate"}));
    const QStringList calls = panel.calls();
    // Panel calls are not in the steps list, so their order is checked separately: the session
    // goes before the profile.
    EXPECT_LT(calls.indexOf("clearLocalPanelSession"), calls.indexOf("clearSubscriptionProfile"));
}

TEST_F(ChangePasswordTest, RefusedStoreWriteForgetsThePassword)
{
    // Makes the store callback report failure; the view model must then drop the stored password.
    storeAccepts = false;
    submitAndAnswer(true);
    EXPECT_TRUE(steps.contains("forget"));
}

TEST_F(ChangePasswordTest, FalseResultDoesNothingFurther)
{
    submitAndAnswer(false);
    // Not even a snack bar: a false answer is silent, unlike a failure, which shows its text.
    EXPECT_TRUE(steps.isEmpty());
    EXPECT_EQ(panel.callCount("clearLocalPanelSession"), 0);
    // The busy flag is lowered again, so the form can be submitted once more.
    EXPECT_FALSE(vm->submitting());
}

TEST_F(ChangePasswordTest, FailureShowsTheServersTextAndKeepsTheForm)
{
    vm->submit();
    FakeClock::flush();
    panel.fail("changePassword", QStringLiteral("Old password is wrong"));
    FakeClock::flush();
    EXPECT_EQ(steps, QStringList{"snack:Old password is wrong|4000"});
    EXPECT_FALSE(vm->submitting());
    // After a failure the entered text stays, including its trailing space, so the user can
    // correct and resend.
    EXPECT_EQ(vm->newPassword(), QStringLiteral("newpass "));
}

TEST_F(ChangePasswordTest, InvalidFormSendsNothing)
{
    vm->setNewPassword(QStringLiteral("abcde"));
    // Equal to the new password, so only the length rule can stop the submit.
    vm->setConfirmPassword(QStringLiteral("abcde"));
    vm->submit();
    FakeClock::flush();
    EXPECT_EQ(panel.callCount("changePassword"), 0);
    EXPECT_EQ(vm->newError(), QStringLiteral("Password length cannot be less than 6"));
}

// The fields' messages, made while the page read in English, read in
// Japanese after a switch of the language.
TEST_F(ChangePasswordTest, MessagesFollowALanguageChange)
{
    const LanguageSwitch language;
    using M = ShownMessage<ChangePasswordViewModel>;
    // One fault per field, each with a different message: nothing entered, five characters, and a
    // confirmation that differs from "abcde".
    vm->setCurrentPassword(QString());
    vm->setNewPassword(QStringLiteral("abcde"));
    vm->setConfirmPassword(QStringLiteral("abcdef"));
    // Validation is what makes the messages appear, and it must run before the language is
    // switched.
    ASSERT_FALSE(vm->validate());
    // Each entry pairs a field's getter with the localized text it must show, so the same table
    // can be checked in either language.
    expectMessagesFollowJapanese<ChangePasswordViewModel>(
        *vm,
        {M{"current", &ChangePasswordViewModel::currentError, [](const AppLocalizations &t) { return t.pleaseInputCurrentPassword(); }},
         M{"new", &ChangePasswordViewModel::newError, [](const AppLocalizations &t) { return t.passwordLengthCannotBeLessThan6(); }},
         M{"confirm", &ChangePasswordViewModel::confirmError, [](const AppLocalizations &t) { return t.inputNewPasswordAgainError(); }}});
}

} // namespace
