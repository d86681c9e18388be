// The e-mail code step: the 60 s countdown on a fake clock and the sending
// step's outcomes on the fake panel.
#include "foundation/errors.h"
#include "l10n/l10n.h"
#include "pages/login/auth_verification.h"
#include "language_switch.h"
#include "support/fake_clock.h"
#include "support/panel/fake_panel_api.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Drives the resend countdown and the code-sending step without real time or a server. The
// countdown is tested alone first, by advancing a fake clock. The sending tests then start a
// request that stays pending until the test completes or fails it on the fake panel, and a flush
// lets the sending step continue. The fixture records error texts, busy flags and snack bars, so
// each test can check both what was reported and in what order.
TEST(EmailCountdownTest, CountsDownFromSixtyAndFreesTheButton)
{
    FakeClock clock;
    EmailCountdownController countdown;
    EXPECT_EQ(countdown.buttonLabel(), QStringLiteral("Send"));
    countdown.start();
    EXPECT_TRUE(countdown.isActive());
    EXPECT_EQ(countdown.buttonLabel(), QStringLiteral("60s"));
    EXPECT_FALSE(countdown.canSend(false));
    clock.advance(1000);
    EXPECT_EQ(countdown.buttonLabel(), QStringLiteral("59s"));
    // 59 seconds have now passed, so one is left and the button is still blocked; the next second
    // is the boundary that frees it.
    clock.advance(58'000);
    EXPECT_EQ(countdown.secondsLeft(), 1);
    EXPECT_TRUE(countdown.isActive());
    clock.advance(1000);
    EXPECT_FALSE(countdown.isActive());
    EXPECT_EQ(countdown.secondsLeft(), 0);
    EXPECT_EQ(countdown.buttonLabel(), QStringLiteral("Send"));
    EXPECT_TRUE(countdown.canSend(false));
    // The argument blocks sending by itself, even when no countdown is running.
    EXPECT_FALSE(countdown.canSend(true));
    // The timer must stop at zero, not go on ticking behind the freed button.
    EXPECT_EQ(clock.activeTimerCount(), 0);
}

TEST(EmailCountdownTest, TheSendLabelFollowsALanguageChange)
{
    LanguageSwitch language;
    FakeClock clock;
    EmailCountdownController countdown;
    const QString english = countdown.buttonLabel();
    // The label has no change signal of its own in this test: the signal for the seconds must also
    // fire on a language change, although the number stays the same.
    QSignalSpy label(&countdown, &EmailCountdownController::secondsLeftChanged);
    LanguageSwitch::to("ja");
    EXPECT_GE(label.count(), 1) << "the button is told to read its label again";
    EXPECT_NE(countdown.buttonLabel(), english);
    EXPECT_EQ(countdown.buttonLabel(), appLocalizations().send());
}

TEST(EmailCountdownTest, RestartKeepsOneTimer)
{
    FakeClock clock;
    EmailCountdownController countdown;
    countdown.start();
    clock.advance(10'000);
    // Started again with 50 seconds left: the count goes back to 60 and the running timer is
    // replaced, not joined by another. With two timers, the next second would take off two and
    // read 58.
    countdown.start();
    EXPECT_EQ(countdown.secondsLeft(), 60);
    EXPECT_EQ(clock.activeTimerCount(), 1);
    clock.advance(1000);
    EXPECT_EQ(countdown.secondsLeft(), 59);
    countdown.dispose();
    // After dispose the count stays frozen at 59, since no timer is left to lower it.
    clock.advance(5000);
    EXPECT_EQ(countdown.secondsLeft(), 59);
    EXPECT_EQ(clock.activeTimerCount(), 0);
}

class EmailCodeSendTest : public ::testing::Test {
protected:
    // Declared first, so the clock is in place before the countdown is built and is destroyed
    // after it.
    FakeClock clock;
    FakePanelApi panel;
    // Stands for the open page. Its pointer is what the sending step gets, and resetting it plays
    // the page being closed.
    std::unique_ptr<QObject> page = std::make_unique<QObject>();
    EmailCountdownController countdown;
    QList<std::optional<QString>> errors;
    QList<bool> sending;
    QStringList snacks;

    EmailCodeServices services()
    {
        EmailCodeServices s;
        s.sendEmailVerify = [this](QString email, bool reset) { return panel.sendEmailVerify(std::move(email), reset); };
        s.showSnackBar = [this](const QString &text, qint64 ms) { snacks << QStringLiteral("%1|%2").arg(text).arg(ms); };
        return s;
    }
    void send(const QString &email, std::optional<QString> emptyMessage = std::nullopt, bool reset = false)
    {
        // An absent text is recorded as its own entry, so a cleared error can be told from no
        // callback at all.
        auto onError = [this](std::optional<StatusText> text) { errors << (text ? std::optional<QString>(text->text()) : std::nullopt); };
        auto onSending = [this](bool on) { sending << on; };
        fireAndForget(sendAuthEmailVerificationCode(page.get(), &countdown, email, onError, onSending, emptyMessage, reset, services()));
        // Runs the sending step as far as the panel request, which then waits for the test's
        // answer.
        FakeClock::flush();
    }
};

TEST_F(EmailCodeSendTest, EmptyAddressGivesThePagesMessageAndSendsNothing)
{
    send(QString(), appLocalizations().emailInput());
    // No message given by the page: the step uses its own default, "Please input email address".
    send(QString());
    ASSERT_EQ(errors.size(), 2);
    EXPECT_EQ(errors[0], std::optional<QString>(QStringLiteral("Please input email")));
    EXPECT_EQ(errors[1], std::optional<QString>(QStringLiteral("Please input email address")));
    EXPECT_EQ(panel.callCount("sendEmailVerify"), 0);
    // The address is checked before the busy flag is raised, so the flag is never touched.
    EXPECT_TRUE(sending.isEmpty());
}

TEST_F(EmailCodeSendTest, SuccessStartsTheCountdownAndShowsTheSnackBar)
{
    // A leftover error, so that the empty last entry below shows it was actively cleared when
    // sending began.
    errors << QStringLiteral("old");
    send(QStringLiteral("a@b.co"), std::nullopt, true);
    // The flag goes up before the panel has answered; the matching false comes only after
    // completion.
    EXPECT_EQ(sending, QList<bool>{true});
    EXPECT_EQ(errors.last(), std::nullopt);
    EXPECT_EQ(panel.args("sendEmailVerify"), (QVariantList{QStringLiteral("a@b.co"), true}));
    panel.completeVoid("sendEmailVerify");
    FakeClock::flush();
    EXPECT_EQ(sending, (QList<bool>{true, false}));
    EXPECT_EQ(countdown.buttonLabel(), QStringLiteral("60s"));
    EXPECT_EQ(snacks, QStringList{QStringLiteral("Email code sent successfully, please check your email|4000")});
    // During the countdown a press does nothing.
    send(QStringLiteral("a@b.co"));
    EXPECT_EQ(panel.callCount("sendEmailVerify"), 1);
}

TEST_F(EmailCodeSendTest, FailureShowsTheServersTextAndLeavesTheButtonEnabled)
{
    send(QStringLiteral("a@b.co"));
    panel.fail("sendEmailVerify", QStringLiteral("Mail server busy"));
    FakeClock::flush();
    EXPECT_EQ(errors.last(), std::optional<QString>(QStringLiteral("Mail server busy")));
    EXPECT_EQ(sending, (QList<bool>{true, false}));
    EXPECT_FALSE(countdown.isActive());
    EXPECT_TRUE(countdown.canSend(false));
    EXPECT_TRUE(snacks.isEmpty());
}

TEST_F(EmailCodeSendTest, ClosedPageGetsNoCallback)
{
    for (bool succeed : {true, false}) {
        SCOPED_TRACE(succeed);
        // A new page for each round, because the previous round destroyed its own.
        page = std::make_unique<QObject>();
        send(QStringLiteral("a@b.co"));
        // Sending has already reported its start by now. Clearing the records leaves only what
        // arrives after the page is gone.
        errors.clear();
        sending.clear();
        page.reset();
        if (succeed)
            panel.completeVoid("sendEmailVerify");
        else
            panel.fail("sendEmailVerify", QStringLiteral("late"));
        FakeClock::flush();
        EXPECT_TRUE(errors.isEmpty());
        EXPECT_TRUE(sending.isEmpty());
        // The countdown belongs to the fixture and outlives the page, so even a successful answer
        // must leave it unstarted.
        EXPECT_FALSE(countdown.isActive());
        EXPECT_TRUE(snacks.isEmpty());
    }
}

} // namespace
