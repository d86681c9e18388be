/*
 * Checks the timing rules of the hidden gesture that enables developer mode: a long press arms the
 * detector, and six taps in time complete it. Gestures are written as lists of waits and actions,
 * joined with a plus sign and replayed against a fake clock, so limits can be tested to the
 * millisecond. The first test counts completed gestures; the second reads the detector's state
 * between steps.
 */
#include "pages/about/developer_mode_detector.h"

#include "support/fake_clock.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

// One step of a gesture: wait ms on the clock, then a long press or a tap.
struct Step {
    qint64 waitMs;
    char action; // 'L' long press, 'T' tap
};

struct Case {
    const char *name;
    std::vector<Step> steps;
    int enables;
};

// Time moves and pending events run before each action, so a limit that expires during the wait
// has taken effect by the time the press or tap arrives. Every call starts with a fresh clock and
// an unarmed detector.
int run(const std::vector<Step> &steps)
{
    FakeClock clock;
    DeveloperModeDetector detector;
    int enables = 0;
    QObject::connect(&detector, &DeveloperModeDetector::enabled, [&] { ++enables; });
    for (const Step &step : steps) {
        clock.advance(step.waitMs);
        QCoreApplication::processEvents();
        if (step.action == 'L')
            detector.longPress();
        else
            detector.tap();
    }
    return enables;
}

// The gap comes before every tap, the first included, so six taps at 700 ms end 4200 ms after the
// press, not 3500.
std::vector<Step> taps(int count, qint64 gapMs)
{
    return std::vector<Step>(size_t(count), Step{gapMs, 'T'});
}

std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

TEST(DeveloperModeDetector, Gesture)
{
    const std::vector<Step> press{{0, 'L'}};
    // Two limits are probed from both sides. A gap of 1300 ms ends the sequence while 1299 ms does
    // not, and six taps at 600 ms finish at 3600 ms while at 700 ms they pass 4000 ms. In the
    // re-arming case the last tap comes 6700 ms after the first press but 3600 ms after the
    // second, so it succeeds only if the second press restarts both limit and count.
    const Case cases[] = {
        {"six quick taps unarmed", taps(6, 100), 0},
        {"long press then six quick taps", press + taps(6, 100), 1},
        {"five taps are not enough", press + taps(5, 100), 0},
        {"a 1.3 s pause ends the sequence", press + taps(3, 100) + taps(1, 1300) + taps(2, 100), 0},
        {"just under the pause", press + taps(3, 100) + taps(1, 1299) + taps(2, 100), 1},
        {"after a pause the taps need a new long press", press + taps(2, 100) + taps(1, 1300) + taps(6, 100), 0},
        {"a long press mid-way starts again", press + taps(4, 100) + std::vector<Step>{{100, 'L'}} + taps(5, 100), 0},
        {"re-armed mid-way, six taps after it", press + taps(4, 100) + std::vector<Step>{{100, 'L'}} + taps(6, 100), 1},
        {"re-arming gives a new 4 s limit",
         press + taps(5, 600) + std::vector<Step>{{100, 'L'}} + taps(6, 600), 1},
        {"taps 0.7 s apart miss the 4 s limit", press + taps(6, 700), 0},
        {"taps 0.6 s apart succeed", press + taps(6, 600), 1},
        {"twice in a row", press + taps(6, 100) + press + taps(6, 100), 2},
        {"taps after success count only after a new long press", press + taps(12, 100), 1},
    };
    for (const Case &k : cases)
        EXPECT_EQ(run(k.steps), k.enables) << k.name;
}

TEST(DeveloperModeDetector, StateFollowsTheGesture)
{
    FakeClock clock;
    DeveloperModeDetector detector;
    EXPECT_FALSE(detector.armed());
    detector.longPress();
    EXPECT_TRUE(detector.armed());
    detector.tap();
    detector.tap();
    EXPECT_EQ(detector.tapCount(), 2);
    // Expiry must show in the state as soon as the clock has moved, with no further tap and no
    // event processing, and must clear the tap count as well.
    clock.advance(1300);
    EXPECT_FALSE(detector.armed());
    EXPECT_EQ(detector.tapCount(), 0);

    detector.longPress();
    clock.advance(4000); // taps do not stretch the limit; none came
    EXPECT_FALSE(detector.armed());
}
