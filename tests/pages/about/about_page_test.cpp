/*
 * Drives the about page's model, its developer mode gesture and the grid's line calculation
 * without a network or real dialogs. The model gets its outside actions as functions that record
 * into a shared probe, and the test decides when and how the update request is answered. Toasts
 * the page sends itself land in the probe, while those of the error funnel land in PageTestUi, so
 * each case can tell which path reported an error. The gesture runs on a fake clock.
 */
#include "pages/about/about_page.h"
#include "pages/about/grid_painter.h"

#include "foundation/async.h"
#include "foundation/errors.h"
#include "page_test_ui.h"
#include "support/fake_clock.h"
#include "support/test_util.h"

#include <gtest/gtest.h>

namespace {

using about_test::PageTestUi;

// The update source and the shell's update flow, answered by the test.
struct UpdateProbe {
    // Completed or failed by the test after the page has begun to wait, which gives it a moment in
    // between to look at the running check or destroy the page.
    Promise<std::optional<Json>> answer;
    int asked = 0;
    QList<std::optional<Json>> handled;
    bool handleFails = false;
    QStringList toasts;
    int enabled = 0;
};

// Each function holds the probe by shared pointer, so the records can still be read after the page
// and its functions are gone.
AboutSeams aboutSeamsOf(std::shared_ptr<UpdateProbe> probe)
{
    AboutSeams seams;
    seams.version = [] { return QStringLiteral("1.4.2"); };
    seams.checkForUpdate = [probe]() -> QCoro::Task<std::optional<Json>> {
        ++probe->asked;
        // The local copy lives in the coroutine's own frame. The captured probe belongs to the
        // lambda object, which may be destroyed with the page while this is suspended, so nothing
        // captured is touched after the wait.
        Promise<std::optional<Json>> answer = probe->answer;
        co_return co_await answer;
    };
    seams.checkUpdateResultHandle = [probe](std::optional<Json> update) -> QCoro::Task<> {
        // Recorded before the possible throw, so a failing update flow still counts as one call.
        probe->handled.append(update);
        if (probe->handleFails)
            throwError(MessageException(QStringLiteral("no dialog")));
        co_return;
    };
    seams.enableDeveloperMode = [probe] { ++probe->enabled; };
    seams.toast = [probe](const QString &text) { probe->toasts.append(text); };
    return seams;
}

} // namespace

TEST(AboutPage, UpdateCheckHandsTheAnswerOnWhileThePageStays)
{
    // The expected values separate two questions: whether the update flow was called at all, and
    // whether it was given a record. A failed request on a page that stays gives one call with
    // none plus a funnel toast; once the page has been left there is no call, but the funnel toast
    // remains.
    enum class Answer { update, none, fails };
    struct Case {
        const char *name;
        Answer answer;
        bool handleFails;
        bool leave;
        int handled;              // calls of the update flow
        bool handedAnUpdate;      // the record reached it
        QStringList probeToasts;  // the page's toasts
        int funnelToasts;         // toasts of the error funnel
    };
    const Case cases[] = {
        {"an update is handed on", Answer::update, false, false, 1, true, {}, 0},
        {"no newer version is handed on as none", Answer::none, false, false, 1, false, {}, 0},
        {"a failed request is the funnel's toast and counts as none", Answer::fails, false, false, 1, false, {}, 1},
        {"an error of the update flow is a check error", Answer::update, true, false, 1, true, {"Check error: no dialog"}, 0},
        {"leaving during the check shows nothing afterwards", Answer::update, false, true, 0, false, {}, 0},
        {"leaving during a failing check shows nothing but the funnel's toast", Answer::fails, false, true, 0, false, {}, 1},
    };
    for (const Case &k : cases) {
        PageTestUi ui;
        auto probe = std::make_shared<UpdateProbe>();
        probe->handleFails = k.handleFails;
        auto page = std::make_unique<AboutPageModel>(aboutSeamsOf(probe));
        EXPECT_EQ(page->versionText(), "V1.4.2");

        page->checkUpdate();
        // The request need not have started when checkUpdate returns, so the test waits for it
        // before looking at the running state.
        ASSERT_TRUE(testutil::waitUntil([&] { return probe->asked == 1; })) << k.name;
        EXPECT_TRUE(page->checking()) << k.name;
        page->checkUpdate(); // ignored while running
        QCoreApplication::processEvents();
        EXPECT_EQ(probe->asked, 1) << k.name;

        // Destroys the model while its check is suspended on the answer; completing the answer
        // below then resumes work whose page no longer exists.
        if (k.leave)
            page.reset();
        switch (k.answer) {
        case Answer::update: probe->answer.complete(std::optional<Json>(Json{{"version", "9.0.0"}})); break;
        case Answer::none: probe->answer.complete(std::optional<Json>()); break;
        case Answer::fails: probe->answer.fail(std::make_exception_ptr(MessageException(QStringLiteral("offline")))); break;
        }
        // Some cases end with nothing happening, so there is no condition to wait for; a fixed
        // number of event rounds gives any late call or toast the chance to show up.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        if (page)
            EXPECT_FALSE(page->checking()) << k.name;
        // Stops the test on a wrong count, because the first element is read next and an empty
        // list has none.
        ASSERT_EQ(probe->handled.size(), k.handled) << k.name;
        if (k.handled)
            EXPECT_EQ(probe->handled[0].has_value(), k.handedAnUpdate) << k.name;
        EXPECT_EQ(probe->toasts, k.probeToasts) << k.name;
        EXPECT_EQ(ui.toasts.size(), k.funnelToasts) << k.name;
    }
}

TEST(AboutPage, TheGestureSwitchesDeveloperModeOnEachTime)
{
    FakeClock clock;
    auto probe = std::make_shared<UpdateProbe>();
    AboutPageModel page(aboutSeamsOf(probe));
    // Each unlock needs its own long press. With six taps 600 ms apart the last comes at 3600 ms,
    // inside the detector's 4 s limit and with every gap under its 1.3 s pause.
    auto unlock = [&] {
        page.detector()->longPress();
        for (int i = 0; i < DeveloperModeDetector::kTaps; ++i) {
            clock.advance(600);
            page.detector()->tap();
        }
    };
    unlock();
    EXPECT_EQ(probe->enabled, 1);
    EXPECT_EQ(probe->toasts, QStringList{"Developer mode is enabled."});
    // Already on: set again, told again.
    unlock();
    EXPECT_EQ(probe->enabled, 2);
    EXPECT_EQ(probe->toasts.size(), 2);
    // Six taps without the long press do nothing.
    for (int i = 0; i < 6; ++i)
        page.detector()->tap();
    EXPECT_EQ(probe->enabled, 2);
}

TEST(GridPainter, LinesEverySpacingBelowTheSize)
{
    struct Case {
        QSizeF size;
        qreal spacing;
        QList<QLineF> lines;
    };
    // Lists are compared in order: horizontal lines from the top, then vertical ones from the
    // left. For 50x30 at spacing 20 that is y = 0 and 20, then x = 0, 20 and 40. For 40x20, x = 40
    // and y = 20 equal the size and are left out. An empty size or a spacing of 0 must give an
    // empty list.
    const Case cases[] = {
        {{50, 30}, 20, {QLineF(0, 0, 50, 0), QLineF(0, 20, 50, 20), QLineF(0, 0, 0, 30), QLineF(20, 0, 20, 30), QLineF(40, 0, 40, 30)}},
        // A line on the far edge is not drawn.
        {{40, 20}, 20, {QLineF(0, 0, 40, 0), QLineF(0, 0, 0, 20), QLineF(20, 0, 20, 20)}},
        {{0, 0}, 20, {}},
        {{100, 100}, 0, {}},
    };
    for (const Case &k : cases)
        EXPECT_EQ(GridPainter::lines(k.size, k.spacing), k.lines) << k.size.width() << "x" << k.size.height();
}
