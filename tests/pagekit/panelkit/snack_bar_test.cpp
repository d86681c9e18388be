// The snack bar: one message at a time, its duration on the clock, tones and
// the action.
#include "support/fake_clock.h"
#include "pagekit/panelkit/snack_bar.h"

#include <gtest/gtest.h>

namespace {

// Builds a message with no action that is not made persistent, so a test spells out only the
// duration or tone it cares about.
SnackMessage message(const char *text, qint64 ms = SnackMessage::kDefaultDurationMs, MessageTone tone = MessageTone::plain)
{
    SnackMessage m;
    m.text = QString::fromUtf8(text);
    m.durationMs = ms;
    m.tone = tone;
    return m;
}

} // namespace

TEST(SnackBar, OneMessageAtATimeForItsDuration)
{
    // The bar is not handed the clock, yet its countdown moves with it. Declaring the clock first
    // also makes it outlive the bar.
    FakeClock clock;
    SnackBarModel bar;
    bar.show(message("first"));
    EXPECT_TRUE(bar.shown());
    clock.advance(3000);
    // A new message replaces the shown one and starts its own countdown.
    bar.show(message("second", 4000, MessageTone::error));
    EXPECT_EQ(bar.text(), QStringLiteral("second"));
    // The model exposes the tone as an integer: error is 2 here, success 1 and alert 4 further
    // down.
    EXPECT_EQ(bar.tone(), 2);
    // The replacement came at 3000, so its 4000 run out at 7000. At 6999 the bar is still up, and
    // one more millisecond closes it.
    clock.advance(3999);
    EXPECT_TRUE(bar.shown());
    clock.advance(1);
    EXPECT_FALSE(bar.shown());

    bar.show(message("green", 2000, MessageTone::success));
    EXPECT_EQ(bar.tone(), 1);
    bar.dismiss();
    EXPECT_FALSE(bar.shown());
}

TEST(SnackBar, TheActionRunsOnceAndClosesTheBar)
{
    FakeClock clock;
    SnackBarModel bar;
    int runs = 0;
    SnackMessage m = message("with action");
    m.actionLabel = QStringLiteral("Retry");
    m.action = [&runs] { ++runs; };
    bar.show(m);
    EXPECT_EQ(bar.actionLabel(), QStringLiteral("Retry"));
    bar.triggerAction();
    // The first press closed the bar, so a second quick press must not run the action again.
    bar.triggerAction();
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(bar.shown());
    // A plain message after it has no action.
    bar.show(message("plain"));
    // The earlier action must not survive into a message that has none, so the count stays at 1.
    bar.triggerAction();
    EXPECT_EQ(runs, 1);
}

// A persistent message (the node card's subscription alert) outlives its
// display time: only its action or a dismissal closes it.
TEST(SnackBar, APersistentMessageStaysUntilClosed)
{
    FakeClock clock;
    SnackBarModel bar;
    // The duration of 3000 is set on purpose: the clock later moves twenty times that far and the
    // bar must still be up.
    SnackMessage m = message("Invalid subscription", 3000, MessageTone::alert);
    m.persistent = true;
    bar.show(m);
    EXPECT_TRUE(bar.persistent());
    EXPECT_EQ(bar.tone(), 4);
    EXPECT_EQ(bar.alertColor(), QColor(0xF4, 0x43, 0x36));
    clock.advance(60000);
    EXPECT_TRUE(bar.shown());
    bar.dismiss();
    EXPECT_FALSE(bar.shown());
    // The next plain one counts down again.
    bar.show(message("plain", 1000));
    // The persistent flag belongs to the message, so it must not carry over to the next one.
    clock.advance(1000);
    EXPECT_FALSE(bar.shown());
}

TEST(SnackBar, ThePlaceKeepsClearOfTheControlThatRaisedIt)
{
    // Window 600 high, bar 48: its foot place is 536 .. 584.
    struct Case {
        const char *what;
        // Top and bottom edge of the control, measured from the window's top; empty when no
        // control raised the message.
        std::optional<std::pair<double, double>> avoid;
        double top;
    };
    // The foot place leaves 16 below the bar: 600 - 48 - 16 = 536. A control is clear if it ends
    // at least 8 above that or higher: 527 + 8 = 535 fits, while 530 + 8 = 538 does not, so the
    // bar moves to 500 - 8 - 48 = 444. In the last case 40 - 8 - 48 gives -16, which is held at 0.
    const QList<Case> cases{
        {"no control: the foot", std::nullopt, 536},
        {"a control higher up: the foot", std::pair{100.0, 150.0}, 536},
        {"a control just clear of the gap: the foot", std::pair{470.0, 527.0}, 536},
        {"the button at the foot: just above it", std::pair{518.0, 568.0}, 518 - 8 - 48},
        {"a control within the gap: above it", std::pair{500.0, 530.0}, 500 - 8 - 48},
        {"no room above: the window's top", std::pair{40.0, 580.0}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const double top = snackBarTop(600, 48, c.avoid);
        EXPECT_DOUBLE_EQ(top, c.top);
        // Whatever the control's position, the whole bar has to stay within the window, even where
        // that means overlapping the control.
        EXPECT_GE(top, 0);
        EXPECT_LE(top + 48, 600);
    }
}

TEST(SnackBar, TonesTakeTheirColourRoles)
{
    EXPECT_EQ(snackToneRoles(MessageTone::success), (std::pair{QStringLiteral("success"), QStringLiteral("onSuccess")}));
    EXPECT_EQ(snackToneRoles(MessageTone::error), (std::pair{QStringLiteral("error"), QStringLiteral("onError")}));
    EXPECT_EQ(snackToneRoles(MessageTone::primary), (std::pair{QStringLiteral("primary"), QStringLiteral("onPrimary")}));
    EXPECT_EQ(snackToneRoles(MessageTone::plain),
              (std::pair{QStringLiteral("surfaceContainerHighest"), QStringLiteral("onSurface")}));
    FakeClock clock;
    SnackBarModel bar;
    bar.show(message("done", 2000, MessageTone::success));
    // The model must report the same pair of roles for the shown message as the free function
    // gives for its tone.
    EXPECT_EQ(bar.surfaceRole(), QStringLiteral("success"));
    EXPECT_EQ(bar.contentRole(), QStringLiteral("onSuccess"));
}
