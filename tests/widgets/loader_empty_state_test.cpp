/*
 * Tests the loading indicator from its arithmetic up to the widget, and then the pictures of the
 * empty state. LoaderMotion supplies size, steps, rotation and the spring, MaterialShapes supplies
 * the outlines and morphs, and CircleLoading combines them on a timer driven here by a fake clock.
 * The empty state tests check which shape and colours belong to each picture and that the drawings
 * are recoloured from the scheme. The theme is one shared instance, so a test that changes its
 * motion setting has to put it back.
 */
#include "widgets/circle_loading.h"
#include "widgets/empty_illustration.h"
#include "widgets/empty_state.h"
#include "widgets/loader_motion.h"
#include "widgets/material_shapes.h"
#include "widgets/theme.h"

#include "support/fake_clock.h"

#include <QColor>
#include <QFile>
#include <QSvgRenderer>

#include <gtest/gtest.h>

#include <limits>

TEST(LoaderMotion, SideFitsTheRoomUpTo48)
{
    // Infinity stands for a side the layout doesn't limit.
    const double unbounded = std::numeric_limits<double>::infinity();
    struct Case {
        double w, h, side;
    };
    // The result is the smallest of width, height and 48, so 60 by 12 gives 12. A size of 0 by 0
    // counts as not known yet and gives 48.
    const Case cases[] = {{20, 30, 20}, {unbounded, unbounded, 48}, {unbounded, 30, 30}, {36, unbounded, 36},
                          {100, 100, 48}, {0, 0, 48}, {60, 12, 12}};
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(LoaderMotion::side(c.w, c.h), c.side) << c.w << "x" << c.h;
}

TEST(LoaderMotion, StepsWrapShapeAndRotation)
{
    ASSERT_EQ(LoaderMotion::sequence().size(), 7u);
    EXPECT_EQ(LoaderMotion::sequence().front(), MaterialShape::softBurst);
    EXPECT_EQ(LoaderMotion::sequence().back(), MaterialShape::oval);
    LoaderMotion::Step step;
    EXPECT_EQ(step, (LoaderMotion::Step{0, 90}));
    // The shape index wraps at 7 and the offset, growing by 90, wraps at 360. The two cycles
    // differ: after seven steps the offset is 90 + 630 = 720, which is 0, so the first shape
    // returns at another angle than it started with.
    const LoaderMotion::Step expected[] = {{1, 180}, {2, 270}, {3, 0}, {4, 90}, {5, 180}, {6, 270}, {0, 0}};
    for (const LoaderMotion::Step &e : expected) {
        step = LoaderMotion::advance(step);
        EXPECT_EQ(step, e);
    }
    // 90·p + offset + 360·r.
    EXPECT_DOUBLE_EQ(LoaderMotion::rotation(0.5, 90, 0.25), 45 + 90 + 90);
    // Progress is clamped before it is used; 1.3 unclamped would give 117.
    EXPECT_DOUBLE_EQ(LoaderMotion::rotation(1.3, 0, 0), 90); // an overshoot shows as 1
}

TEST(LoaderMotion, SpringOvershootsThenSettles)
{
    const LoaderMotion::Spring spring;
    EXPECT_DOUBLE_EQ(spring.position(0), 0);
    EXPECT_NEAR(spring.velocity(0), 5, 1e-9);
    double peak = 0;
    // Stays -1 if the spring doesn't settle within the three seconds, which then fails the lower
    // bound below.
    double doneAt = -1;
    for (int ms = 0; ms <= 3000; ++ms) {
        const double t = ms / 1000.0;
        peak = std::max(peak, spring.position(t));
        // position may pass 1, but progress is the clamped value that drawing code can use as a
        // fraction.
        EXPECT_GE(spring.progress(t), 0);
        EXPECT_LE(spring.progress(t), 1);
        // Keeps the first moment the spring reports done; later ones don't overwrite it.
        if (doneAt < 0 && spring.isDone(t))
            doneAt = t;
    }
    EXPECT_GT(peak, 1.0);        // 0.6 of critical damping overshoots
    EXPECT_GT(doneAt, 0.65);     // longer than the shortest step
    EXPECT_LT(doneAt, 2.0);
    EXPECT_DOUBLE_EQ(spring.progress(doneAt), 1);
}

TEST(MaterialShapes, ShapesFitTheUnitCircleAndMorphsAreCached)
{
    for (MaterialShape shape : {MaterialShape::softBurst, MaterialShape::cookie9, MaterialShape::pentagon,
                                MaterialShape::pill, MaterialShape::sunny, MaterialShape::cookie4, MaterialShape::oval,
                                MaterialShape::square, MaterialShape::cookie12, MaterialShape::cookie6,
                                MaterialShape::flower, MaterialShape::puffyDiamond, MaterialShape::clamShell}) {
        const PolarShape &polar = MaterialShapes::polar(shape);
        const auto [low, high] = std::minmax_element(polar.radii.begin(), polar.radii.end());
        // Radii are measured in a circle of diameter 1, so the farthest point of each shape lies
        // at 0.5 and all of them fill the same size.
        EXPECT_NEAR(*high, 0.5, 1e-9) << int(shape);
        EXPECT_GT(*low, 0.1) << int(shape); // closed all round the centre
    }
    // A morph at 0 and 1 is its two ends; halfway lies between them.
    const PolarShape &a = MaterialShapes::polar(MaterialShape::pill);
    const PolarShape &b = MaterialShapes::polar(MaterialShape::sunny);
    const QPainterPath start = MaterialShapes::morphPath(a, b, 0, 48);
    const QPainterPath end = MaterialShapes::morphPath(a, b, 1, 48);
    const QPainterPath other = MaterialShapes::path(MaterialShape::sunny, 48);
    // Exact equality: a finished morph must be the plain shape, or the picture would jump when the
    // next step starts from it.
    EXPECT_EQ(end, other);
    EXPECT_NE(start, end);
    EXPECT_EQ(MaterialShapes::morphPath(a, b, 1.4, 48), end); // overshoot clamped

    MorphCache cache;
    const auto &morphs = cache.morphs(LoaderMotion::sequence());
    ASSERT_EQ(morphs.size(), 7u);
    // Each morph leads to the next shape in the list and the seventh leads back to the first. The
    // addresses are compared, so polar has to return the same object for a shape on each call.
    EXPECT_EQ(morphs[6].to, &MaterialShapes::polar(MaterialShape::softBurst)); // wraps to the first
    // A copy of the list at another address still hits the cache, because the contents are
    // compared; a different list, below, causes a second build.
    cache.morphs(std::vector<MaterialShape>(LoaderMotion::sequence()));
    EXPECT_EQ(cache.builds(), 1);
    cache.morphs({MaterialShape::oval, MaterialShape::pill});
    EXPECT_EQ(cache.builds(), 2);
}

TEST(CircleLoading, LoopsOnTheClockAndStopsUnderReducedMotion)
{
    FakeClock clock;
    // Set before the loader is made, since it decides whether the loop starts.
    Theme::instance()->setReducedMotion(false);
    auto loading = std::make_unique<CircleLoading>();
    ASSERT_TRUE(loading->running());
    EXPECT_EQ(loading->shapeIndex(), 0);
    EXPECT_DOUBLE_EQ(loading->rotationOffset(), 90);

    clock.advance(200);
    EXPECT_GT(loading->progress(), 0);
    EXPECT_EQ(loading->shapeIndex(), 0);
    // A step lasts as long as the spring runs, and never less than 650 ms.
    const LoaderMotion::Spring spring;
    // Finds the first whole millisecond at which the spring is done. The spring test above bounds
    // this below two seconds, so the loop ends.
    int springMs = 0;
    while (!spring.isDone(springMs / 1000.0))
        ++springMs;
    const qint64 stepMs = std::max(springMs, LoaderMotion::kStepMs);
    // Advances frame by frame until the shape changes and returns the time that took. The cap of
    // 5000 ms keeps a stuck loader from hanging the test.
    const auto runStep = [&]() {
        const int before = loading->shapeIndex();
        qint64 elapsed = 0;
        while (loading->shapeIndex() == before && elapsed < 5000) {
            clock.advance(CircleLoading::kFrameMs);
            elapsed += CircleLoading::kFrameMs;
        }
        return elapsed;
    };
    // Adds the 200 ms already spent in this step.
    const qint64 first = 200 + runStep();
    EXPECT_GE(first, stepMs);
    // The change is noticed on a frame, not at the exact moment, so up to two frames of delay are
    // allowed.
    EXPECT_LE(first, stepMs + 2 * CircleLoading::kFrameMs);
    EXPECT_EQ(loading->shapeIndex(), 1);
    EXPECT_DOUBLE_EQ(loading->rotationOffset(), 180);
    EXPECT_DOUBLE_EQ(loading->progress(), 0);
    // Six steps later the soft burst is back, the offset wrapped to 0.
    for (int i = 0; i < 6; ++i)
        runStep();
    EXPECT_EQ(loading->shapeIndex(), 0);
    EXPECT_DOUBLE_EQ(loading->rotationOffset(), 0);

    // Disposed in the middle of a step: the loop just ends.
    clock.advance(300);
    // Time goes on after the loader is gone: a timer still pending would show in the count, and
    // its callback would reach a deleted object.
    loading.reset();
    clock.advance(2000);
    EXPECT_EQ(clock.activeTimerCount(), 0);

    Theme::instance()->setReducedMotion(true);
    CircleLoading still;
    EXPECT_FALSE(still.running());
    clock.advance(3000);
    EXPECT_EQ(still.shapeIndex(), 0);
    // No progress is made, so the angle is just the starting offset of 90.
    EXPECT_DOUBLE_EQ(still.angle(), 90);
    // Restores the shared theme for the tests that run after this one.
    Theme::instance()->setReducedMotion(false);
}

TEST(EmptyState, IllustrationsAndPaletteMapping)
{
    struct Case {
        NullStatusIllustration value;
        const char *drawing;
        MaterialShape shape;
        ColorRole colour;
    };
    const Case cases[] = {
        {NullStatusIllustration::Data, "data", MaterialShape::square, ColorRole::secondaryContainer},
        {NullStatusIllustration::Logs, "log", MaterialShape::softBurst, ColorRole::primaryContainer},
        {NullStatusIllustration::Proxies, "proxy", MaterialShape::cookie12, ColorRole::tertiaryContainer},
        {NullStatusIllustration::Scripts, "script", MaterialShape::cookie6, ColorRole::secondaryContainer},
        {NullStatusIllustration::Rules, "rule", MaterialShape::flower, ColorRole::tertiaryContainer},
        {NullStatusIllustration::Connections, "connection", MaterialShape::puffyDiamond, ColorRole::secondaryContainer},
        {NullStatusIllustration::Wifi, "wifi", MaterialShape::clamShell, ColorRole::tertiaryContainer},
    };
    // Four roles get clearly different colours, so a palette entry mapped to the wrong role shows
    // up in the output.
    SchemeColors scheme;
    scheme[ColorRole::primary] = qRgb(0x11, 0x22, 0x33);
    scheme[ColorRole::secondaryContainer] = qRgb(0x44, 0x55, 0x66);
    scheme[ColorRole::surface] = qRgb(0x77, 0x88, 0x99);
    scheme[ColorRole::outlineVariant] = qRgb(0xAA, 0xBB, 0xCC);
    for (const Case &c : cases) {
        const IllustrationLook look = illustrationLook(c.value);
        EXPECT_TRUE(look.drawing.endsWith(QStringLiteral("/%1.svg").arg(QLatin1String(c.drawing))));
        EXPECT_EQ(look.shape, c.shape);
        EXPECT_EQ(look.shapeColor, c.colour);
    }

    // "#6750a4" is in lower case and must match all the same. "#123456" isn't in the palette and
    // stays, and so does "#6750A4AA": its first six digits match, but it is a longer colour.
    const QByteArray svg = R"(<path fill="#6750a4" stroke="#E8DEF8"/><rect fill="#FDF7FF" stroke="#C4C7C5"/>)"
                           R"(<circle fill="#123456"/><g fill="#6750A4AA"/>)";
    EXPECT_EQ(mapIllustrationPalette(svg, scheme),
              QByteArray(R"(<path fill="#112233" stroke="#445566"/><rect fill="#778899" stroke="#AABBCC"/>)"
                         R"(<circle fill="#123456"/><g fill="#6750A4AA"/>)"));
}

TEST(EmptyState, EveryDrawingIsThereAndFollowsTheScheme)
{
    EmptyIllustration picture;
    const SchemeColors &scheme = Theme::instance()->colors()->colors();
    // QColor::name() gives "#rrggbb" in lower case, while the mapped drawing is written in upper
    // case.
    const QString primary = QColor(scheme[ColorRole::primary]).name().toUpper();
    // Relies on the enum values running without gaps from Data to Wifi.
    for (int value = NullStatusIllustration::Data; value <= NullStatusIllustration::Wifi; ++value) {
        picture.setIllustration(value);
        const QByteArray drawing = picture.mappedDrawing();
        EXPECT_TRUE(QSvgRenderer(drawing).isValid()) << value;
        EXPECT_TRUE(drawing.contains(primary.toUtf8())) << value;
        // Compared in upper case so that a leftover of the drawing's own primary is found in
        // either spelling.
        EXPECT_FALSE(drawing.toUpper().contains("#6750A4")) << value;
    }
    // Another scheme re-maps it.
    SchemeColors other = scheme;
    // The picture still shows the last drawing of the loop. Giving it another scheme must replace
    // the mapped text without choosing the illustration again.
    other[ColorRole::primary] = qRgb(0x12, 0x34, 0x56);
    ColorScheme colors(other);
    picture.setColors(&colors);
    EXPECT_TRUE(picture.mappedDrawing().contains("#123456"));
}
