// The aura as the scene graph draws it (textures faded, scaled and turned)
// against the aura painted stroke by stroke for the same moment, in a real
// window through the software renderer. A wrong turn, size, fade or phase
// shows as a difference far above what resampling the textures gives.
#include "pages/dashboard/connect_aura.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QPainterPath>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRadialGradient>
#include <QSGRendererInterface>
#include <QTest>

#include <cmath>
#include <memory>
#include <numbers>

namespace {

constexpr int kSide = 220; // the wide button's aura square
constexpr int kMargin = 10;

struct AuraCase {
    const char *name;
    bool animate;
    bool running;
    double t;
    QColor accent;
    double glowBase, glowPulse, ripple;
};

QColor alphaOf(const QColor &c, double a)
{
    QColor out = c;
    out.setAlphaF(float(std::clamp(a, 0.0, 1.0)));
    return out;
}

// The aura stroke by stroke: the glow's gradient, the breathing ring, both
// ripple sets and the three arcs, as the button's look describes them.
void paintReference(QPainter &p, const AuraCase &c, QPointF centre, double outerR, double ringR)
{
    constexpr double pi = std::numbers::pi;
    p.setRenderHint(QPainter::Antialiasing);
    const double wave = std::sin(2 * pi * c.t) * 0.5 + 0.5;
    const double a = c.glowBase + c.glowPulse * (c.animate ? wave : 0);
    if (a > 0.008) {
        QRadialGradient g(centre, outerR);
        g.setColorAt(0, alphaOf(c.accent, a));
        g.setColorAt(0.52, alphaOf(c.accent, 0.4 * a));
        g.setColorAt(1, alphaOf(c.accent, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(centre, outerR, outerR);
    }
    if (!c.animate)
        return;
    p.setBrush(Qt::NoBrush);
    auto stroke = [&](double alpha, double width) {
        QPen pen(alphaOf(c.accent, alpha), width);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
    };
    if (!c.running) {
        stroke(0.12 + 0.12 * wave, 1.8);
        p.drawEllipse(centre, 0.88 * ringR, 0.88 * ringR);
        return;
    }
    const double q = std::fmod(1.15 * c.t, 1.0);
    auto ripples = [&](double largest, double start, double strength, double width) {
        for (int k = 0; k < 2; ++k) {
            const double m = std::fmod(k / 2.0 + q, 1.0);
            const double s = std::sin(pi * m);
            if (s < 0.02 || s * strength < 0.02)
                continue;
            const double r = start * largest + (largest - start * largest) * m;
            stroke(s * strength, width);
            p.drawEllipse(centre, r, r);
        }
    };
    ripples(0.95 * outerR, 0.6, 0.8 * c.ripple, 1.6);
    ripples(0.93 * ringR, 0.52, c.ripple, 2.2);
    for (int k = 0; k < 3; ++k) {
        const double start = k * 120 + 360 * c.t;
        const double r = 0.9 * ringR;
        QPainterPath arc;
        // Clockwise on screen from start: Qt's angles turn the other way.
        arc.arcMoveTo(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), -start);
        arc.arcTo(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), -start, -360.0 / 11);
        stroke(k == 1 ? 0.22 : 0.36, 2.2);
        p.drawPath(arc);
    }
}

// The largest difference of one colour channel between the two images
// after averaging 4 × 4 blocks (resampling blurs a stroke by a pixel, a
// misplaced stroke moves it by many).
int blockDifference(const QImage &a, const QImage &b)
{
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    int worst = 0;
    for (int by = 0; by + 4 <= x.height(); by += 4) {
        for (int bx = 0; bx + 4 <= x.width(); bx += 4) {
            int sum[2][3] = {};
            for (int j = 0; j < 4; ++j) {
                for (int i = 0; i < 4; ++i) {
                    const QRgb p = x.pixel(bx + i, by + j);
                    const QRgb q = y.pixel(bx + i, by + j);
                    sum[0][0] += qRed(p), sum[0][1] += qGreen(p), sum[0][2] += qBlue(p);
                    sum[1][0] += qRed(q), sum[1][1] += qGreen(q), sum[1][2] += qBlue(q);
                }
            }
            for (int ch = 0; ch < 3; ++ch)
                worst = std::max(worst, std::abs(sum[0][ch] - sum[1][ch]) / 16);
        }
    }
    return worst;
}

class ConnectAuraTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { QQuickWindow::setGraphicsApi(QSGRendererInterface::Software); }

    void SetUp() override
    {
        window = std::make_unique<QQuickWindow>();
        window->setColor(Qt::white);
        window->resize(kSide + 2 * kMargin, kSide + 2 * kMargin);
        aura = new ConnectAura(window->contentItem());
        aura->setPosition(QPointF(kMargin, kMargin));
        aura->setSize(QSizeF(kSide, kSide));
        aura->setOuterRadius(kSide / 2.0);
        aura->setRingRadius((156 + 28) / 2.0);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    QImage shown(const AuraCase &c)
    {
        aura->setAccent(c.accent);
        aura->setAnimate(c.animate);
        aura->setRunning(c.running);
        aura->setGlowBase(c.glowBase);
        aura->setGlowPulse(c.glowPulse);
        aura->setRipple(c.ripple);
        aura->setT(c.t);
        return window->grabWindow();
    }

    QImage reference(const AuraCase &c, const QSize &size)
    {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter p(&image);
        const double centre = kMargin + kSide / 2.0;
        paintReference(p, c, QPointF(centre, centre), kSide / 2.0, (156 + 28) / 2.0);
        return image;
    }

    std::unique_ptr<QQuickWindow> window;
    ConnectAura *aura = nullptr;
};

// Light and dark palettes of the button, stopped and running, at moments
// spread over the cycle (the ripples' phase wraps at 1.15 t).
TEST_F(ConnectAuraTest, DrawsWhatTheStrokesWouldDraw)
{
    const QColor primary(0x41, 0x5f, 0x91), tertiary(0x70, 0x55, 0x75), outline(0x74, 0x77, 0x7f);
    const AuraCase cases[] = {
        {"not enabled", false, false, 0, outline, 0, 0, 0},
        {"stopped, at rest", false, false, 0, primary, 0.10, 0.04, 0.28},
        {"stopped, breathing", true, false, 0.3, primary, 0.10, 0.04, 0.28},
        {"stopped dark, breathing", true, false, 0.8, primary, 0.20, 0.07, 0.38},
        {"running, early", true, true, 0.05, tertiary, 0.14, 0.05, 0.34},
        {"running, a third", true, true, 0.33, tertiary, 0.14, 0.05, 0.34},
        {"running, past the ripples' wrap", true, true, 0.9, tertiary, 0.14, 0.05, 0.34},
        {"running dark", true, true, 0.62, tertiary, 0.24, 0.08, 0.48},
        {"running, frozen", false, true, 0.0, tertiary, 0.14, 0.05, 0.34},
    };
    for (const AuraCase &c : cases) {
        const QImage drawn = shown(c);
        ASSERT_FALSE(drawn.isNull()) << c.name;
        EXPECT_LE(blockDifference(drawn, reference(c, drawn.size())), 6) << c.name;
    }
    // The measure tells moments apart: a tenth of a cycle later is far off.
    AuraCase later = cases[5];
    later.t += 0.1;
    EXPECT_GT(blockDifference(shown(cases[5]), reference(later, window->size())), 20);
}

// Under an opaque disk only the rings wholly inside it are left out; every
// ring that reaches past its rim is drawn as without the disk.
TEST(ConnectAuraFrameTest, AnOpaqueDiskHidesOnlyTheRingsUnderIt)
{
    ConnectAuraParams open{true, true, 110, 92, 0.14, 0.05, 0.34, 0};
    ConnectAuraParams covered = open;
    covered.coveredRadius = 76;
    int hidden = 0, shown = 0;
    for (int step = 0; step < 240; ++step) {
        const double t = step / 240.0;
        const ConnectAuraFrame a = connectAuraFrame(open, t), b = connectAuraFrame(covered, t);
        for (size_t i = 0; i < a.ripples.size(); ++i) {
            if (b.ripples[i].alpha > 0) {
                ++shown;
                EXPECT_EQ(b.ripples[i].radius, a.ripples[i].radius) << t;
                EXPECT_EQ(b.ripples[i].alpha, a.ripples[i].alpha) << t;
            } else if (a.ripples[i].alpha > 0) {
                ++hidden;
                const double width = ConnectAuraShapes::kRipples[i / 2].width;
                EXPECT_LT(a.ripples[i].radius + width / 2, covered.coveredRadius) << t;
            }
        }
    }
    // Both happen over a cycle: the inner rings spend most of it under the disk.
    EXPECT_GT(hidden, 100);
    EXPECT_GT(shown, 100);
}

} // namespace
