// The sign-in backdrop: the size it is drawn at for a page, and the drawing
// prepared on a worker thread and handed over by the image provider, the
// same picture as one drawn when asked.
#include "pages/login/auth_backdrop.h"

#include <gtest/gtest.h>

TEST(AuthBackdrop, DrawnAtTheSmallestEighthThatCoversThePage)
{
    struct Case {
        QSizeF page;
        double dpr;
        QSize drawn;
    };
    const Case cases[] = {
        {{1000, 720}, 1, {1200, 750}},  // the height decides: 0.72 -> 0.75
        {{700, 560}, 1, {1000, 625}},   // 0.5625 -> 0.625
        {{750, 600}, 1, {1000, 625}},   // the default window
        {{1400, 1100}, 1, {1600, 1000}}, // never above its own size
        {{800, 500}, 1, {800, 500}},    // exactly half
        {{800, 500}, 2, {1600, 1000}},  // a sharper screen draws more pixels
        {{0, 600}, 1, {}},              // no page yet
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1x%2@%3").arg(c.page.width()).arg(c.page.height()).arg(c.dpr).toStdString());
        EXPECT_EQ(AuthBackdrop::drawnSize(c.page, c.dpr), c.drawn);
    }
}

// One test for the process-wide preparation: only the first call of a
// process draws, and what it drew goes to the first request of its size.
TEST(AuthBackdrop, APreparedDrawingIsHandedOverOnceAndIsThePictureDrawnWhenAsked)
{
    const QSize size(1000, 625);
    EXPECT_TRUE(AuthBackdrop::takePrepared(size).isNull()) << "nothing prepared yet";
    AuthBackdrop::prepare(size);
    AuthBackdrop::prepare(QSize(1200, 750)); // a second preparation is not made
    EXPECT_TRUE(AuthBackdrop::takePrepared(QSize(1200, 750)).isNull());

    AuthBackdropProvider provider;
    QSize reported;
    const QImage handed = provider.requestImage(QStringLiteral("picture"), &reported, size);
    ASSERT_FALSE(handed.isNull());
    EXPECT_EQ(handed.size(), size);
    EXPECT_EQ(reported, size);
    EXPECT_EQ(handed, AuthBackdrop::draw(size)) << "the prepared drawing differs from one drawn when asked";
    EXPECT_TRUE(AuthBackdrop::takePrepared(size).isNull()) << "a drawing is handed over once, then not kept";

    // Without a preparation of its size the provider draws it then.
    const QImage drawn = provider.requestImage(QStringLiteral("picture"), &reported, QSize(800, 500));
    EXPECT_EQ(drawn.size(), QSize(800, 500));
    EXPECT_EQ(reported, QSize(800, 500));
}
