// The snack bar: one message at a time, its duration on the clock, tones and
// the action.
#include "support/fake_clock.h"
#include "views/panelkit/snack_bar.h"

#include <gtest/gtest.h>

namespace {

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
    FakeClock clock;
    SnackBarModel bar;
    bar.show(message("first"));
    EXPECT_TRUE(bar.shown());
    clock.advance(3000);
    // A new message replaces the shown one and starts its own countdown.
    bar.show(message("second", 4000, MessageTone::error));
    EXPECT_EQ(bar.text(), QStringLiteral("second"));
    EXPECT_EQ(bar.tone(), 2);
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
    bar.triggerAction();
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(bar.shown());
    // A plain message after it has no action.
    bar.show(message("plain"));
    bar.triggerAction();
    EXPECT_EQ(runs, 1);
}

// A persistent message (the node card's subscription alert) outlives its
// display time: only its action or a dismissal closes it.
TEST(SnackBar, APersistentMessageStaysUntilClosed)
{
    FakeClock clock;
    SnackBarModel bar;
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
    clock.advance(1000);
    EXPECT_FALSE(bar.shown());
}
