#pragma once
// "CommonBusyIndicator" in QML: the kit's circular busy indicator, an arc
// that grows and shrinks while it turns. Painted, so every scene graph back
// end draws it (the style's indicator and its shadows are not drawn by all
// of them). While `running` is false nothing is drawn; under reduced motion,
// while hidden and while its window is hidden it stands still as a
// three-quarter arc. Time comes from Clock, so tests drive it.

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include <memory>

class Timer;

namespace BusyArc {

constexpr int kTurnMs = 1568;  // one turn of the whole
constexpr int kCycleMs = 1333; // the arc grows, then shrinks
constexpr double kMinSweep = 20;
constexpr double kMaxSweep = 270;
constexpr double kSide = 48;

struct Arc {
    double start; // degrees, clockwise from 12 o'clock
    double sweep; // degrees
};

// The arc shown after `ms` of motion; the resting arc at 0.
Arc at(qint64 ms);
// The stroke a side draws with when none is set: 4 at 48, at least 2.
double defaultStroke(double side);

} // namespace BusyArc

class BusyIndicator : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(CommonBusyIndicator)
    Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)
    // Stroke colour; the theme's primary unless set.
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    // Stroke width; 0 (the default) takes BusyArc::defaultStroke of the side.
    Q_PROPERTY(double strokeWidth READ strokeWidth WRITE setStrokeWidth NOTIFY strokeWidthChanged)
    // True while the arc moves (running, shown, motion allowed).
    Q_PROPERTY(bool animating READ animating NOTIFY animatingChanged)
public:
    static constexpr int kFrameMs = 16;

    explicit BusyIndicator(QQuickItem *parent = nullptr);
    ~BusyIndicator() override;

    bool running() const { return m_running; }
    void setRunning(bool running);
    QColor color() const;
    void setColor(const QColor &color);
    double strokeWidth() const { return m_strokeWidth; }
    void setStrokeWidth(double width);
    bool animating() const { return m_timer != nullptr; }

    void paint(QPainter *painter) override;

signals:
    void runningChanged();
    void colorChanged();
    void strokeWidthChanged();
    void animatingChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void updateAnimating();

    bool m_running = true;
    QColor m_color;
    double m_strokeWidth = 0;
    qint64 m_started = 0;
    qint64 m_elapsed = 0;
    std::unique_ptr<Timer> m_timer;
    QMetaObject::Connection m_windowWatch;
};
