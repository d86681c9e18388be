// The notice bar's rules: the line from the newest client notice, measured
// once per text, hidden without text or after a failure, and moving only
// while the dashboard is active and the application in front.
#include "common/notice/notice_content.h"
#include "pages/notice/client_notices.h"
#include "pages/notice/marquee_controller.h"
#include "support/panel/fake_panel_api.h"
#include "support/test_util.h"

#include <QFontMetricsF>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {
// Drives the notice bar's controller in two ways: through client notices on a fake panel, to see a
// fetched list become one line of text, and directly with contents and activity flags. The first
// test relies on this helper to let the fetch start and the answer reach the bar. The second needs
// no panel, since playback depends only on the text and the two flags.
void settleMarquee() { testutil::waitUntil([] { return false; }, 10); }
} // namespace

TEST(MarqueeRules, LineFromTheNewestNoticeMeasuredOncePerText)
{
    FakePanelApi api;
    ClientNotices notices(&api);
    MarqueeController bar;
    QFont font;
    font.setPixelSize(12);
    bar.setFont(font);
    bar.setNotices(&notices);
    EXPECT_FALSE(bar.shown());
    settleMarquee();

    // The notice with created_at 2 wins over the one with 1. Its tags go, the entity is decoded,
    // and the line break between the paragraphs ends up as a single space.
    ASSERT_TRUE(api.completeJsonText(QStringLiteral("fetchNotices"), QStringLiteral(R"([
        {"show": 1, "tags": ["Pelnox"], "created_at": 2, "content": "  <p>First paragraph</p>\n<p>Second &amp; last</p> "},
        {"show": 1, "tags": ["Pelnox"], "created_at": 1, "content": "older"}])")));
    settleMarquee();
    ASSERT_TRUE(bar.shown());
    EXPECT_EQ(bar.text(), QStringLiteral("First paragraph Second & last"));
    const double width = QFontMetricsF(font).horizontalAdvance(bar.text());
    // The reported width includes 48 beyond the measured text, while the duration is worked out
    // from the bare text width.
    EXPECT_DOUBLE_EQ(bar.textWidth(), width + 48);
    EXPECT_EQ(bar.durationMs(), notices::marqueeDurationMs(width));
    EXPECT_EQ(bar.cycle(), 1);
    const int cycle = bar.cycle();

    // The same content after a refresh: nothing restarts.
    QSignalSpy cycles(&bar, &MarqueeController::cycleChanged);
    auto refreshing = notices.refresh();
    settleMarquee();
    EXPECT_TRUE(bar.shown()) << "a reload keeps the line";
    // This markup lacks the outer blanks and the line break of the first answer but gives the same
    // line, so what counts for a restart is the resulting text, not the raw content.
    ASSERT_TRUE(api.completeJsonText(QStringLiteral("fetchNotices"), QStringLiteral(R"([
        {"show": 1, "tags": ["Pelnox"], "content": "<p>First paragraph</p><p>Second &amp; last</p>"}])")));
    settleMarquee();
    EXPECT_EQ(bar.cycle(), cycle);
    EXPECT_EQ(cycles.count(), 0);

    // New content: measured again, a new cycle.
    bar.applyContents({QStringLiteral("Another line")});
    EXPECT_EQ(bar.cycle(), cycle + 1);

    // Tags or blanks only, an empty list, a failure: no bar.
    for (const QList<QString> &contents : {QList<QString>{QStringLiteral("<br/> <p> </p>")}, QList<QString>{QStringLiteral("  ")}, QList<QString>{}}) {
        // Shown again before each case, so that the hiding is caused by this case and not left
        // over from the previous one.
        bar.applyContents({QStringLiteral("shown")});
        ASSERT_TRUE(bar.shown());
        bar.applyContents(contents);
        EXPECT_FALSE(bar.shown());
    }
    bar.applyContents({QStringLiteral("shown")});
    bar.applyError();
    EXPECT_FALSE(bar.shown());
}

TEST(MarqueeRules, PlaybackFollowsTheDashboardAndTheApplication)
{
    MarqueeController bar;
    bar.setAppActive(true);
    bar.setDashboardActive(true);
    EXPECT_FALSE(bar.playing()) << "nothing to move before a text";
    bar.applyContents({QStringLiteral("News")});
    EXPECT_TRUE(bar.playing());

    struct Step {
        const char *event;
        bool dashboard;
        bool app;
        bool playing;
    };
    const Step steps[] = {
        {"another page", false, true, false},   {"back on the dashboard", true, true, true},
        {"focus lost", false, true, false},      {"focus back", true, true, true},
        {"app paused", true, false, false},      {"resumed", true, true, true},
        {"paused, other page", false, false, false}, {"resumed on another page", false, true, false},
    };
    QSignalSpy changes(&bar, &MarqueeController::playbackChanged);
    const int cycle = bar.cycle();
    // Each row sets both flags, so it does not depend on the row before; only true with true may
    // play.
    for (const Step &s : steps) {
        bar.setDashboardActive(s.dashboard);
        bar.setAppActive(s.app);
        EXPECT_EQ(bar.playing(), s.playing) << s.event;
    }
    EXPECT_GT(changes.count(), 0);
    // Stopping and starting never starts a new cycle.
    EXPECT_EQ(bar.cycle(), cycle);
    bar.applyError();
    // The last row left the application active, so both flags are now true and only the missing
    // text keeps the bar still.
    bar.setDashboardActive(true);
    EXPECT_FALSE(bar.playing());
}
