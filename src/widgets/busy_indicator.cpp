/*
 * Paints a turning arc whose length swings between two limits. updateAnimating() creates or drops
 * the frame timer whenever running, visibility, the window or reduced motion changes; each tick
 * stores the elapsed time, and paint() turns that into angles through BusyArc::at(). The timer's
 * existence is itself the animating state, and an elapsed time of 0 stands for the arc at rest.
 */
#include "widgets/busy_indicator.h"

#include "foundation/clock.h"
#include "widgets/theme.h"

#include <QEasingCurve>
#include <QPainter>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>

namespace BusyArc {

Arc at(qint64 ms)
{
    // The growing half starts at kMinSweep, so 0 needs its own case to give a still indicator its
    // long arc.
    if (ms <= 0)
        return {0, kMaxSweep};
    // The head runs ahead while the arc grows, the tail catches up while it
    // shrinks; the whole turns meanwhile.
    static const QEasingCurve ease(QEasingCurve::InOutCubic);
    // At 2000 ms the cycle is 667 ms into its shrinking half, so p is about 0.5; the turn is about
    // 99 degrees, which gives a start of about 224 and a sweep of about 145.
    const qint64 cycle = ms % (2 * kCycleMs);
    const double turn = 360.0 * double(ms % kTurnMs) / kTurnMs;
    const double span = kMaxSweep - kMinSweep;
    if (cycle < kCycleMs) {
        const double p = ease.valueForProgress(double(cycle) / kCycleMs);
        return {std::fmod(turn, 360.0), kMinSweep + span * p};
    }
    const double p = ease.valueForProgress(double(cycle - kCycleMs) / kCycleMs);
    // What the sweep loses is added to the start, so the head stays at turn + 270 while the tail
    // closes in.
    return {std::fmod(turn + span * p, 360.0), kMaxSweep - span * p};
}

double defaultStroke(double side) { return std::max(2.0, side * 4.0 / kSide); }

} // namespace BusyArc

BusyIndicator::BusyIndicator(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setImplicitSize(BusyArc::kSide, BusyArc::kSide);
    setAntialiasing(true);
    Theme *theme = Theme::instance();
    connect(theme, &Theme::reducedMotionChanged, this, &BusyIndicator::updateAnimating);
    connect(theme, &Theme::colorsChanged, this, [this]() {
        if (!m_color.isValid())
            update();
    });
    connect(this, &QQuickItem::widthChanged, this, [this]() { update(); });
    connect(this, &QQuickItem::heightChanged, this, [this]() { update(); });
    updateAnimating();
}

BusyIndicator::~BusyIndicator() = default;

void BusyIndicator::setRunning(bool running)
{
    if (m_running == running)
        return;
    m_running = running;
    emit runningChanged();
    updateAnimating();
    update();
}

// An invalid m_color means "follow the theme", so setting an invalid colour goes back to primary.
QColor BusyIndicator::color() const
{
    return m_color.isValid() ? m_color : QColor(Theme::instance()->colors()->colors()[ColorRole::primary]);
}

void BusyIndicator::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    emit colorChanged();
    update();
}

void BusyIndicator::setStrokeWidth(double width)
{
    if (qFuzzyCompare(m_strokeWidth, width))
        return;
    m_strokeWidth = width;
    emit strokeWidthChanged();
    update();
}

void BusyIndicator::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickPaintedItem::itemChange(change, value);
    if (change == ItemSceneChange) {
        // Dropping the old watch first keeps a previous window from driving this item. The new
        // window is null when the item leaves its scene.
        disconnect(m_windowWatch);
        if (value.window)
            m_windowWatch = connect(value.window, &QWindow::visibleChanged, this, &BusyIndicator::updateAnimating);
    }
    if (change == ItemVisibleHasChanged || change == ItemSceneChange)
        updateAnimating();
}

void BusyIndicator::updateAnimating()
{
    // Without a window there is no animation, so the timer first starts once the item has entered
    // a visible window.
    const bool run = m_running && isVisible() && !Theme::instance()->reducedMotion() && window() && window()->isVisible();
    if (run == animating())
        return;
    if (run) {
        m_timer = Clock::instance().createTimer(this);
        connect(m_timer.get(), &Timer::timeout, this, [this]() {
            m_elapsed = Clock::instance().monotonicMs() - m_started;
            update();
        });
        m_started = Clock::instance().monotonicMs();
        m_elapsed = 0;
        m_timer->start(kFrameMs);
    } else {
        m_timer.reset();
        // Back to 0, so that the repaint shows the resting arc and not the frame at which the
        // motion stopped.
        m_elapsed = 0;
        update();
    }
    // Emitted after m_timer has changed, because animating() reads it.
    emit animatingChanged();
}

void BusyIndicator::paint(QPainter *painter)
{
    if (!m_running)
        return;
    const double side = std::min(width(), height());
    if (side <= 0)
        return;
    const double stroke = m_strokeWidth > 0 ? m_strokeWidth : BusyArc::defaultStroke(side);
    // At rest this is start 0 and sweep 270, which drawArc() receives as 1440 and -4320: from 12
    // o'clock, clockwise.
    const BusyArc::Arc arc = BusyArc::at(m_elapsed);
    QPen pen(color(), stroke);
    pen.setCapStyle(Qt::RoundCap);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(pen);
    // The pen straddles the box's edge, so half a stroke of inset keeps the arc inside the item:
    // side 48 with stroke 4 gives a 44-wide box at 2.
    const double inset = stroke / 2;
    const QRectF box((width() - side) / 2 + inset, (height() - side) / 2 + inset, side - stroke, side - stroke);
    // QPainter counts sixteenths of a degree, anticlockwise from 3 o'clock.
    painter->drawArc(box, int(std::lround((90 - arc.start) * 16)), int(std::lround(-arc.sweep * 16)));
}
