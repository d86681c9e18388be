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
