// The banner carousel's model on a fake clock: the 4-s advance with wrap for
// several banners only, the hold of a pressed pointer, the cover of another
// page, the height by window width, the links it opens or refuses, and the
// banner rows under QAbstractItemModelTester.
#include "pages/carousel/carousel_model.h"
#include "pages/carousel/remote_banners.h"
#include "support/fake_clock.h"
#include "support/panel/fake_panel_api.h"
#include "support/panel/recording_seams.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Banner i gets the image b<i>.png and a link ending in /<i>, so a test can tell from either field
// which row it is looking at.
QList<Carousel> banners(int n)
{
    QList<Carousel> out;
    for (int i = 0; i < n; ++i)
        out.append(Carousel{QStringLiteral("http://127.0.0.1:9/b%1.png").arg(i), QStringLiteral("https://example.com/%1").arg(i)});
    return out;
}

// Members are built in the order written and destroyed in reverse. The fake clock and the
// recording seams therefore exist before the model and outlive it, while the tester and the spy,
// which take the model's address, must stay below it.
class CarouselTest : public ::testing::Test {
protected:
    FakeClock clock;
    RecordingSeams seams;
    CarouselModel model;
    // In Fatal mode a broken model contract, such as wrong row signals during setBanners, aborts
    // the test program at once instead of failing one expectation.
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
    QSignalSpy steps{&model, &CarouselModel::advanced};
};

} // namespace

TEST_F(CarouselTest, OneBannerNeitherAdvancesNorWraps)
{
    model.setBanners(banners(1));
    EXPECT_FALSE(model.autoAdvance());
    EXPECT_FALSE(model.timerRunning());
    // Twenty seconds is five whole periods, so a timer running by mistake would show up in the
    // step count.
    clock.advance(20'000);
    EXPECT_EQ(model.currentIndex(), 0);
    EXPECT_EQ(steps.count(), 0);
}

TEST_F(CarouselTest, ThreeBannersAdvanceEvery4SecondsAndWrap)
{
    model.setBanners(banners(3));
    EXPECT_TRUE(model.autoAdvance());
    QList<int> seen;
    for (int i = 0; i < 4; ++i) {
        // Each period is split as 3,999 ms and 1 ms to pin the step to the exact millisecond: with
        // i = 0 no step has come at 3,999, and the first arrives at 4,000.
        clock.advance(3'999);
        EXPECT_EQ(steps.count(), i);
        clock.advance(1);
        seen.append(model.currentIndex());
    }
    EXPECT_EQ(seen, (QList<int>{1, 2, 0, 1}));
    // The signal's first argument is the index moved to, here the 1 reached after the wrap.
    EXPECT_EQ(steps.last().at(0).toInt(), 1);
    // A drag to another page moves the position the next step starts from.
    model.setCurrentIndex(0);
    clock.advance(4'000);
    EXPECT_EQ(model.currentIndex(), 1);
}

TEST_F(CarouselTest, AHoldOf10SecondsKeepsTheBannerAndTheNextStepComes4SecondsAfterRelease)
{
    model.setBanners(banners(3));
    // The press comes one second into a period. If release resumed the old period, the step would
    // come 3 seconds later, which the check at 3,999 ms rules out.
    clock.advance(1'000);
    model.press();
    EXPECT_TRUE(model.held());
    clock.advance(10'000);
    EXPECT_EQ(model.currentIndex(), 0);
    EXPECT_EQ(steps.count(), 0);
    model.release();
    clock.advance(3'999);
    EXPECT_EQ(steps.count(), 0);
    clock.advance(1);
    EXPECT_EQ(model.currentIndex(), 1);
}

TEST_F(CarouselTest, TicksDoNothingWhileThePageIsCovered)
{
    model.setBanners(banners(2));
    model.setCovered(true);
    // Twelve seconds is three periods. With two banners three steps would end on index 1, so index
    // 0 shows that none was taken; an even number of periods would hide them.
    clock.advance(12'000);
    EXPECT_EQ(model.currentIndex(), 0);
    model.setCovered(false);
    clock.advance(4'000);
    EXPECT_EQ(model.currentIndex(), 1);
}

TEST_F(CarouselTest, HeightByWindowWidth)
{
    EXPECT_EQ(CarouselModel::heightForWidth(399), 100);
    // The width is compared as a real number: rounding 399.5 to 400 first would give 145.
    EXPECT_EQ(CarouselModel::heightForWidth(399.5), 100);
    EXPECT_EQ(CarouselModel::heightForWidth(400), 145);
    EXPECT_EQ(CarouselModel::heightForWidth(1000), 145);
}

TEST_F(CarouselTest, LinksOpenOnlyForWebAndMailAddresses)
{
    struct Case {
        QString link;
        bool handedOver;
        bool refused; // "Unable to open link" shown
    };
    const QList<Case> cases = {
        {QString(), false, false},
        {QStringLiteral("https://example.com/promo?a=1"), true, false},
        {QStringLiteral("http://example.com"), true, false},
        {QStringLiteral("mailto:support@example.com"), true, false},
        {QStringLiteral("file:///etc/passwd"), false, true},
        {QStringLiteral("javascript:alert(1)"), false, true},
        {QStringLiteral("dravik://install?url=x"), false, true},
        {QStringLiteral("https://"), false, true},
        {QStringLiteral("not a link"), false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.link.toStdString());
        // The recorders accumulate over calls, so both are emptied to make the sizes below count
        // this link alone.
        seams.urlOpener.opened.clear();
        seams.messenger.shown.clear();
        model.openLink(c.link);
        EXPECT_EQ(seams.urlOpener.opened.size(), c.handedOver ? 1 : 0);
        ASSERT_EQ(seams.messenger.shown.size(), c.refused ? 1 : 0);
        if (c.refused) {
            EXPECT_EQ(seams.messenger.shown.at(0).text, QStringLiteral("Unable to open link"));
            EXPECT_EQ(seams.messenger.shown.at(0).tone, MessageTone::error);
        }
    }
    // A link the system cannot open.
    seams.urlOpener.accept = false;
    // The last case of the loop left its refusal message here.
    seams.messenger.shown.clear();
    model.openLink(QStringLiteral("https://example.com"));
    EXPECT_EQ(seams.messenger.texts(), QStringList{QStringLiteral("Unable to open link")});
}

TEST_F(CarouselTest, NewListKeepsThePositionAndRowsCarryImageAndLink)
{
    model.setBanners(banners(3));
    clock.advance(8'000);
    ASSERT_EQ(model.currentIndex(), 2);
    // The list now has rows 0 and 1 while the position stays 2, so a reader of currentIndex must
    // allow for a value past the end until the next step.
    model.setBanners(banners(2));
    EXPECT_EQ(model.currentIndex(), 2);
    EXPECT_EQ(model.index(1).data(CarouselModel::Image).toString(), QStringLiteral("http://127.0.0.1:9/b1.png"));
    EXPECT_EQ(model.index(1).data(CarouselModel::Link).toString(), QStringLiteral("https://example.com/1"));
    // The next step starts over at the first banner.
    clock.advance(4'000);
    // Plain modulo would give (2 + 1) % 2 = 1; a position past the end goes to 0 instead.
    EXPECT_EQ(model.currentIndex(), 0);
}

TEST_F(CarouselTest, RemoteBannersKeepThoseWithAnImageAndFollowTheConfiguration)
{
    FakePanelApi api;
    RemoteBanners remote(&api, nullptr);
    EXPECT_TRUE(remote.banners().isEmpty());
    QSignalSpy changed(&remote, &RemoteBanners::bannersChanged);
    api.setRemoteConfigJsonText(QStringLiteral(R"({"Carousel": [
        {"Carouselimages": "http://127.0.0.1:9/a.png", "Carouseladdress": "https://example.com"},
        {"Carouselimages": "", "Carouseladdress": "https://example.com/none"},
        {"Carouselimages": "http://127.0.0.1:9/b.png"}]})"));
    ASSERT_EQ(changed.count(), 1);
    // The entry with an empty image is dropped although it has a link, and the one without a link
    // stays with an empty address. The latter moves up to row 1.
    ASSERT_EQ(remote.banners().size(), 2);
    model.setBannersVariant(remote.banners());
    EXPECT_EQ(model.count(), 2);
    EXPECT_EQ(model.banners().at(1).carouselAddress, QString());
}
