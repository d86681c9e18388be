#pragma once
// "CommonCircleLoading" in QML: the kit's loading indicator. A shape of the
// loader sequence morphs into the next with a springy step of at least
// 650 ms, a quarter turn per step, while the whole turns once every 4666 ms.
// Time comes from Clock, so tests drive it; under reduced motion, and while
// its window is hidden, it stands still.

#include "widgets/loader_motion.h"

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include <memory>

class Timer;

class CircleLoading : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(CommonCircleLoading)
    // Fill colour; the theme's primary unless set.
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY frameChanged)
    Q_PROPERTY(int shapeIndex READ shapeIndex NOTIFY frameChanged)
    Q_PROPERTY(double rotationOffset READ rotationOffset NOTIFY frameChanged)
    Q_PROPERTY(double progress READ progress NOTIFY frameChanged)
    Q_PROPERTY(double angle READ angle NOTIFY frameChanged)
    Q_PROPERTY(double side READ side NOTIFY frameChanged)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
public:
    static constexpr int kFrameMs = 16;

    explicit CircleLoading(QQuickItem *parent = nullptr);
    ~CircleLoading() override;

    QColor color() const;
    void setColor(const QColor &color);
    int shapeIndex() const { return m_step.index; }
    double rotationOffset() const { return m_step.rotationOffset; }
    double progress() const { return m_progress; }
    double angle() const { return LoaderMotion::rotation(m_progress, m_step.rotationOffset, m_turn); }
    double side() const { return LoaderMotion::side(width(), height()); }
    bool running() const { return m_timer != nullptr; }
    int morphBuilds() const { return m_morphs.builds(); }

    void paint(QPainter *painter) override;

    // Makes the shapes of the loader sequence, which the first frame of the
    // first loader would otherwise make (any thread, e.g. beside the start).
    static void prepareShapes();

    // One frame at the clock's current time (the frame timer calls it).
    void tick();

signals:
    void frameChanged();
    void runningChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void updateRunning();

    QColor m_color;
    LoaderMotion::Step m_step;
    LoaderMotion::Spring m_spring;
    MorphCache m_morphs;
    double m_progress = 0;
    double m_turn = 0;
    qint64 m_born = 0;
    qint64 m_stepStart = 0;
    std::unique_ptr<Timer> m_timer;
    QMetaObject::Connection m_windowWatch;
};
