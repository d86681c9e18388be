/*
 * Paints a rotating shape that morphs through the LoaderMotion sequence. updateRunning() owns the
 * timer and resets the motion when it stops; tick() derives turn and spring progress from the
 * clock, and paint() draws the morph selected by m_step. Visual changes are announced through
 * frameChanged, which also triggers the repaint.
 */
#include "widgets/circle_loading.h"

#include "foundation/clock.h"
#include "widgets/theme.h"

#include <QPainter>
#include <QQuickWindow>

CircleLoading::CircleLoading(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setImplicitSize(LoaderMotion::kSide, LoaderMotion::kSide);
    setAntialiasing(true);
    m_born = m_stepStart = Clock::instance().monotonicMs();
    Theme *theme = Theme::instance();
    connect(theme, &Theme::reducedMotionChanged, this, &CircleLoading::updateRunning);
    connect(theme, &Theme::colorsChanged, this, [this]() {
        if (!m_color.isValid())
            update();
    });
    // This connection is the link to update(): the size signals below and setColor() merely emit
    // frameChanged and rely on it to repaint.
    connect(this, &CircleLoading::frameChanged, this, [this]() { update(); });
    connect(this, &QQuickItem::widthChanged, this, &CircleLoading::frameChanged);
    connect(this, &QQuickItem::heightChanged, this, &CircleLoading::frameChanged);
    updateRunning();
}

CircleLoading::~CircleLoading() = default;

// An invalid m_color stands for the theme's primary, which is why the theme handler repaints just
// in that case.
QColor CircleLoading::color() const
{
    return m_color.isValid() ? m_color : QColor(Theme::instance()->colors()->colors()[ColorRole::primary]);
}

void CircleLoading::setColor(const QColor &color)
{
    if (m_color == color)
        return;
    m_color = color;
    emit frameChanged();
}

void CircleLoading::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickPaintedItem::itemChange(change, value);
    if (change == ItemSceneChange) {
        // A hidden window shows no frames: the loader rests with it.
        disconnect(m_windowWatch);
        if (value.window)
            m_windowWatch = connect(value.window, &QWindow::visibleChanged, this, &CircleLoading::updateRunning);
    }
    if (change == ItemVisibleHasChanged || change == ItemSceneChange)
        updateRunning();
}

void CircleLoading::updateRunning()
{
    // An item with no window counts as able to run; a window stops it just when it is hidden.
    const bool run = isVisible() && !Theme::instance()->reducedMotion() && (!window() || window()->isVisible());
    if (run == running())
        return;
    if (run) {
        m_timer = Clock::instance().createTimer(this);
        connect(m_timer.get(), &Timer::timeout, this, &CircleLoading::tick);
        // Both clocks restart here, so time spent hidden does not count and motion resumes from
        // the first shape.
        m_born = m_stepStart = Clock::instance().monotonicMs();
        m_timer->start(kFrameMs);
    } else {
        m_timer.reset();
        // Still: the first shape, as at creation.
        m_step = {};
        // With progress and turn at 0, the still loader shows the start of the first morph,
        // unrotated by the turn.
        m_progress = 0;
        m_turn = 0;
        emit frameChanged();
    }
    emit runningChanged();
}

void CircleLoading::tick()
{
    const qint64 now = Clock::instance().monotonicMs();
    const double seconds = double(now - m_stepStart) / 1000.0;
    // Measured from m_born, which a change of shape leaves alone, so the rotation runs on smoothly
    // while m_stepStart is reset.
    m_turn = double((now - m_born) % LoaderMotion::kRotationMs) / LoaderMotion::kRotationMs;
    m_progress = m_spring.progress(seconds);
    // Both conditions must hold: a spring that settles early waits for kStepMs, and a slow one may
    // finish after it.
    if (m_spring.isDone(seconds) && now - m_stepStart >= LoaderMotion::kStepMs) {
        m_step = LoaderMotion::advance(m_step);
        m_progress = 0;
        // Starting from now, and not from the planned end of the step, means a late tick advances
        // one shape and does not race through those missed.
        m_stepStart = now;
    }
    emit frameChanged();
}

void CircleLoading::prepareShapes()
{
    for (MaterialShape shape : LoaderMotion::sequence())
        (void)MaterialShapes::polar(shape);
}

void CircleLoading::paint(QPainter *painter)
{
    const double s = side();
    const auto &morphs = m_morphs.morphs(LoaderMotion::sequence());
    // The index wraps round the list, which must not be empty, since the modulo would then divide
    // by zero.
    const MorphCache::Morph &morph = morphs[size_t(m_step.index) % morphs.size()];
    const double shapeSide = s * LoaderMotion::kShapeScale;
    QPainterPath path = MaterialShapes::morphPath(*morph.from, *morph.to, m_progress, shapeSide);
    painter->setRenderHint(QPainter::Antialiasing);
    // The transforms reach the path in reverse order: it is centred on the origin, rotated there,
    // then moved to the item's centre. Rotating before the last translate would swing it round its
    // top-left corner.
    painter->translate(width() / 2, height() / 2);
    painter->rotate(angle());
    painter->translate(-shapeSide / 2, -shapeSide / 2);
    painter->fillPath(path, color());
}
