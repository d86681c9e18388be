#pragma once
// "ConnectAura" in QML: the aura around the connect button (a glow, a
// breathing ring while stopped, ripples and three orbiting arcs while
// running). Each shape is drawn once into a texture: the glow, the ring, the
// ripple rings at a few radii and one arc. A frame only fades, scales and
// turns those textures (opacity and transform nodes), so the animation never
// repaints a shape and changes nothing else in the scene.
//
// connectAuraFrame gives what one frame shows for the cycle position t
// (0 → 1); the item applies it to its nodes.

#include <QColor>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <array>

struct ConnectAuraParams {
    bool animate = false;
    bool running = false;
    double outerRadius = 100;
    double ringRadius = 80;
    double glowBase = 0;
    double glowPulse = 0;
    double ripple = 0;
    // Nothing of the aura shows inside this radius (an opaque disk lies
    // over it): rings wholly inside are not drawn. 0: all are drawn.
    double coveredRadius = 0;
};

// One ripple ring: its radius and alpha (0: not drawn).
struct ConnectAuraRing {
    double radius = 0;
    double alpha = 0;
};

struct ConnectAuraFrame {
    // The glow's alpha at its centre (0: no glow).
    double glowAlpha = 0;
    // The breathing ring of the stopped button (0: none).
    double breathAlpha = 0;
    // The outer ripples (k = 0, 1), then the inner ones.
    std::array<ConnectAuraRing, 4> ripples{};
    // The orbiting arcs' start angles in degrees, clockwise from 3 o'clock;
    // none unless running.
    bool arcs = false;
    std::array<double, 3> arcStart{};
};

// The shapes' fixed measures.
struct ConnectAuraShapes {
    static constexpr double kBreathRadius = 0.88; // × ring radius
    static constexpr double kBreathWidth = 1.8;
    static constexpr double kArcRadius = 0.9; // × ring radius
    static constexpr double kArcWidth = 2.2;
    static constexpr double kArcSweep = 360.0 / 11;
    static constexpr std::array<double, 3> kArcAlpha{0.36, 0.22, 0.36};
    // The ripple sets: largest radius (× outer or ring radius), start
    // fraction of it, strength (× ripple), stroke width.
    struct RippleSet {
        bool ofOuter;
        double largest;
        double startFraction;
        double strength;
        double width;
    };
    static constexpr std::array<RippleSet, 2> kRipples{RippleSet{true, 0.95, 0.6, 0.8, 1.6}, RippleSet{false, 0.93, 0.52, 1.0, 2.2}};
    static double largestRadius(const RippleSet &set, double outerRadius, double ringRadius)
    {
        return set.largest * (set.ofOuter ? outerRadius : ringRadius);
    }
};

ConnectAuraFrame connectAuraFrame(const ConnectAuraParams &params, double t);

class ConnectAura : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // The cycle position, 0 → 1.
    Q_PROPERTY(double t READ t WRITE setT NOTIFY tChanged)
    Q_PROPERTY(bool animate READ animate WRITE setAnimate NOTIFY lookChanged)
    Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY lookChanged)
    Q_PROPERTY(QColor accent READ accent WRITE setAccent NOTIFY lookChanged)
    Q_PROPERTY(double outerRadius READ outerRadius WRITE setOuterRadius NOTIFY lookChanged)
    Q_PROPERTY(double ringRadius READ ringRadius WRITE setRingRadius NOTIFY lookChanged)
    Q_PROPERTY(double glowBase READ glowBase WRITE setGlowBase NOTIFY lookChanged)
    Q_PROPERTY(double glowPulse READ glowPulse WRITE setGlowPulse NOTIFY lookChanged)
    Q_PROPERTY(double ripple READ ripple WRITE setRipple NOTIFY lookChanged)
    Q_PROPERTY(double coveredRadius READ coveredRadius WRITE setCoveredRadius NOTIFY lookChanged)

public:
    explicit ConnectAura(QQuickItem *parent = nullptr);

    double t() const { return m_t; }
    void setT(double t);
    bool animate() const { return m_params.animate; }
    void setAnimate(bool on);
    bool running() const { return m_params.running; }
    void setRunning(bool on);
    QColor accent() const { return m_accent; }
    void setAccent(const QColor &color);
    double outerRadius() const { return m_params.outerRadius; }
    void setOuterRadius(double r);
    double ringRadius() const { return m_params.ringRadius; }
    void setRingRadius(double r);
    double glowBase() const { return m_params.glowBase; }
    void setGlowBase(double a);
    double glowPulse() const { return m_params.glowPulse; }
    void setGlowPulse(double a);
    double ripple() const { return m_params.ripple; }
    void setRipple(double a);
    double coveredRadius() const { return m_params.coveredRadius; }
    void setCoveredRadius(double r);

signals:
    void tChanged();
    void lookChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    // A change of colour or size: the textures are drawn again.
    void reshape();
    void setNumber(double &field, double value, bool shapes);

    double m_t = 0;
    ConnectAuraParams m_params;
    QColor m_accent = Qt::transparent;
    bool m_shapesDirty = true;
};
