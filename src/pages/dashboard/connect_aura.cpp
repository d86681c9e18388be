/*
 * Draws an animated halo around a centre point: a soft glow, plus a breathing ring while stopped
 * or ripples and orbiting arcs while running. connectAuraFrame turns the parameters and the time t
 * into plain numbers, and AuraNode holds textures painted once with QPainter. A normal frame
 * therefore only changes opacities, transforms and the choice of ripple texture. Setters whose
 * value is baked into a texture mark the shapes dirty, and updatePaintNode rebuilds the layers
 * before it applies the next frame.
 */
#include "pages/dashboard/connect_aura.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QRadialGradient>
#include <QSGImageNode>
#include <QSGNode>
#include <QSGTexture>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

// Works from its arguments alone, with t counted in animation cycles. Whatever an early return or
// a skipped ripple leaves out keeps the default of ConnectAuraFrame.
ConnectAuraFrame connectAuraFrame(const ConnectAuraParams &p, double t)
{
    using S = ConnectAuraShapes;
    constexpr double pi = std::numbers::pi;
    ConnectAuraFrame f;
    // Shifts the sine into 0 to 1: t = 0 gives 0.5, t = 0.25 gives 1 and t = 0.75 gives 0.
    const double wave = std::sin(2 * pi * t) * 0.5 + 0.5;
    const double glow = p.glowBase + p.glowPulse * (p.animate ? wave : 0);
    if (glow > 0.008)
        f.glowAlpha = std::min(1.0, glow);
    if (!p.animate)
        return f;
    if (!p.running) {
        f.breathAlpha = 0.12 + 0.12 * wave;
        return f;
    }
    const double q = std::fmod(1.15 * t, 1.0);
    // Slot i is set * 2 + k, the numbering AuraNode uses for its ripple layers. It advances in the
    // loop header, so a skipped ripple still uses up its slot.
    size_t i = 0;
    for (const S::RippleSet &set : S::kRipples) {
        const double largest = S::largestRadius(set, p.outerRadius, p.ringRadius);
        const double strength = set.strength * p.ripple;
        for (int k = 0; k < 2; ++k, ++i) {
            // The two ripples of a set run half a cycle apart: q = 0.6 gives m = 0.6 for the first
            // and 0.1 for the second.
            const double m = std::fmod(k / 2.0 + q, 1.0);
            // The sine fades a ripple in at its smallest radius and out at its largest, which
            // hides the jump back when m wraps from 1 to 0.
            const double s = std::sin(pi * m);
            const double alpha = s * strength;
            if (s < 0.02 || alpha < 0.02)
                continue;
            const double smallest = set.startFraction * largest;
            const double radius = smallest + (largest - smallest) * m;
            // A ring lying wholly inside the covered disc is left out. With radius 50 and width 4
            // its edge plus margin is 53, so a covered radius of 60 hides it.
            if (radius + set.width / 2 + 1 < p.coveredRadius)
                continue;
            f.ripples[i] = {radius, std::min(1.0, alpha)};
        }
    }
    f.arcs = true;
    // The arcs stand 120 degrees apart and make one turn per unit of t: at t = 0.25 they start at
    // 90, 210, 330 and so on.
    for (size_t k = 0; k < f.arcStart.size(); ++k)
        f.arcStart[k] = double(k) * 120 + 360 * t;
    return f;
}

namespace {

// The ripple rings are drawn at a few radii each; a frame scales the nearest,
// so a stroke is never more than about a tenth off its width.
constexpr int kAuraRippleRadii = 3;

// A transparent image of logical size w × h at the pixel ratio, with a
// painter scaled to logical units.
struct AuraCanvas {
    QImage image;
    QSizeF logical;
    AuraCanvas(double w, double h, qreal dpr)
        : image(std::max(1, int(std::ceil(w * dpr))), std::max(1, int(std::ceil(h * dpr))), QImage::Format_ARGB32_Premultiplied)
    {
        image.fill(Qt::transparent);
        // Taken back from the rounded-up pixel count, so texture pixels keep their scale and the
        // centre stays in the middle: 10.5 units at ratio 1 become 11 pixels and a logical width
        // of 11.
        logical = QSizeF(image.width() / dpr, image.height() / dpr);
    }
};

QPen auraPen(const QColor &color, double width)
{
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

// A ring of that radius and stroke, centred in its image.
AuraCanvas auraRing(const QColor &color, double radius, double width, qreal dpr)
{
    // Half the stroke lies outside the radius, and one more unit leaves room for the smoothed
    // edge: radius 20 and width 4 need a side of 46.
    const double side = 2 * (radius + width / 2 + 1);
    AuraCanvas c(side, side, dpr);
    QPainter painter(&c.image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(dpr, dpr);
    painter.setPen(auraPen(color, width));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPointF(c.logical.width() / 2, c.logical.height() / 2), radius, radius);
    return c;
}

// The glow's pixels per device pixel: a gradient this soft, drawn smaller
// and stretched with smooth filtering, is the same to the eye at a
// sixteenth of the pixels.
constexpr qreal kGlowResolution = 0.25;

// The glow at full strength: the accent, 0.4 of it at 0.52 and nothing at
// the rim; the frame's alpha is the node's opacity.
AuraCanvas auraGlow(const QColor &color, double radius, qreal dpr)
{
    // Only the pixel count shrinks; the logical size stays about 2 * radius, so the layer's
    // rectangle stretches the image back. At ratio 2 a radius of 100 is painted on 100 × 100
    // pixels instead of 400 × 400.
    dpr *= kGlowResolution;
    AuraCanvas c(2 * radius, 2 * radius, dpr);
    QPainter painter(&c.image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(dpr, dpr);
    const QPointF centre(c.logical.width() / 2, c.logical.height() / 2);
    QRadialGradient gradient(centre, radius);
    // The stops differ in alpha alone, so the hue holds out to the rim. The accent's own alpha is
    // replaced here, whereas rings and arcs keep it.
    QColor inner = color, middle = color, rim = color;
    inner.setAlphaF(1);
    middle.setAlphaF(0.4f);
    rim.setAlphaF(0);
    gradient.setColorAt(0, inner);
    gradient.setColorAt(0.52, middle);
    gradient.setColorAt(1, rim);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(centre, radius, radius);
    return c;
}

// One orbiting arc from 3 o'clock clockwise over its sweep, in its own
// bounds; origin (the centre of the circle) at -topLeft.
AuraCanvas auraArc(const QColor &color, double radius, double width, qreal dpr, QPointF *topLeft)
{
    using S = ConnectAuraShapes;
    const double sweep = S::kArcSweep * std::numbers::pi / 180;
    const double margin = width / 2 + 1;
    // The box runs from the arc's end at the left to 3 o'clock at the right, which holds for
    // sweeps up to 90 degrees. Radius 100, width 2 and a sweep of 60 give a top left of (48, -2)
    // and a size of 54 × 90.6.
    const QPointF from(radius * std::cos(sweep) - margin, -margin);
    AuraCanvas c(radius + margin - from.x(), radius * std::sin(sweep) + margin - from.y(), dpr);
    QPainter painter(&c.image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(dpr, dpr);
    // Puts the circle's centre at the painter's origin, so the path can be written around (0, 0).
    // It follows the scale, so the shift is in logical units.
    painter.translate(-from);
    QPainterPath path;
    path.moveTo(radius, 0);
    // Qt's angles turn counter-clockwise on screen: a negative sweep runs clockwise.
    path.arcTo(QRectF(-radius, -radius, 2 * radius, 2 * radius), 0, -S::kArcSweep);
    painter.setPen(auraPen(color, width));
    painter.drawPath(path);
    *topLeft = from;
    return c;
}

// A transform node (at identity) rather than a plain node: the software
// renderer finds the item's transform for a changed layer through its parent,
// and it keeps that only for transform, opacity, clip and drawing nodes.
class AuraNode final : public QSGTransformNode {
public:
    // The pixel ratio the textures were painted for. Zero matches no real ratio, so a new node is
    // built before its first frame.
    qreal dpr = 0;

    ~AuraNode() override { clearLayers(); }

    // The layers and textures of the look: the glow, and the breathing ring
    // while stopped or the ripples and arcs while running.
    void build(QQuickWindow *window, const ConnectAuraParams &p, const QColor &accent, qreal pixelRatio)
    {
        using S = ConnectAuraShapes;
        // The old layers go first, since a change between stopped and running needs a different
        // set of them.
        clearLayers();
        dpr = pixelRatio;
        m_running = p.running;
        m_glow = addLayer(window, auraGlow(accent, p.outerRadius, dpr), QPointF());
        if (!p.running) {
            m_breath = addLayer(window, auraRing(accent, S::kBreathRadius * p.ringRadius, S::kBreathWidth, dpr), QPointF());
            return;
        }
        for (size_t set = 0; set < S::kRipples.size(); ++set) {
            const S::RippleSet &ripple = S::kRipples[set];
            const double largest = S::largestRadius(ripple, p.outerRadius, p.ringRadius);
            const double smallest = ripple.startFraction * largest;
            for (int j = 0; j < kAuraRippleRadii; ++j) {
                // The radii sit in the middle of equal thirds of the ripple's range: from 60 to
                // 120 they are 70, 90 and 110.
                const double r = smallest + (largest - smallest) * (j + 0.5) / kAuraRippleRadii;
                m_rippleRadius[set][j] = r;
                AuraCanvas c = auraRing(accent, r, ripple.width, dpr);
                m_rippleRect[set][j] = QRectF(QPointF(-c.logical.width() / 2, -c.logical.height() / 2), c.logical);
                m_rippleTextures[set][j] = own(window->createTextureFromImage(c.image));
            }
            // Both ripples of a set share its textures. They start with the first one, and apply
            // swaps in the nearest.
            for (int k = 0; k < 2; ++k)
                m_ripples[set * 2 + k] = addLayer(window, m_rippleTextures[set][0], m_rippleRect[set][0]);
        }
        QPointF arcTopLeft;
        AuraCanvas arc = auraArc(accent, S::kArcRadius * p.ringRadius, S::kArcWidth, dpr, &arcTopLeft);
        QSGTexture *arcTexture = own(window->createTextureFromImage(arc.image));
        for (Layer &layer : m_arcs)
            layer = addLayer(window, arcTexture, QRectF(arcTopLeft, arc.logical));
    }

    // Moves the built layers to one frame's state. It needs a build for the same running value, as
    // the other look's layers have no nodes.
    void apply(const ConnectAuraFrame &f, const QPointF &centre)
    {
        using S = ConnectAuraShapes;
        QMatrix4x4 atCentre;
        atCentre.translate(float(centre.x()), float(centre.y()));
        show(m_glow, atCentre, f.glowAlpha);
        if (!m_running) {
            show(m_breath, atCentre, f.breathAlpha);
            return;
        }
        for (size_t i = 0; i < m_ripples.size(); ++i) {
            const size_t set = i / 2;
            const ConnectAuraRing &ring = f.ripples[i];
            if (ring.alpha <= 0) {
                show(m_ripples[i], atCentre, 0);
                continue;
            }
            // The painted radius closest to the wanted one needs the least scaling: 82 among 70,
            // 90 and 110 picks 90 and a scale of about 0.91.
            int nearest = 0;
            for (int j = 1; j < kAuraRippleRadii; ++j)
                if (std::abs(ring.radius - m_rippleRadius[set][j]) < std::abs(ring.radius - m_rippleRadius[set][nearest]))
                    nearest = j;
            Layer &layer = m_ripples[i];
            // Texture and rectangle change together, because each radius has its own image size; a
            // new texture in the old rectangle would be drawn at the wrong size.
            if (layer.image->texture() != m_rippleTextures[set][nearest]) {
                layer.image->setTexture(m_rippleTextures[set][nearest]);
                layer.image->setRect(m_rippleRect[set][nearest]);
            }
            // Translation comes before scaling, so the ring grows about the item's centre; its
            // rectangle is already centred on the origin.
            QMatrix4x4 m = atCentre;
            const float scale = float(ring.radius / m_rippleRadius[set][nearest]);
            m.scale(scale, scale);
            show(layer, m, ring.alpha);
        }
        for (size_t k = 0; k < m_arcs.size(); ++k) {
            QMatrix4x4 m = atCentre;
            m.rotate(float(f.arcStart[k]), 0, 0, 1);
            show(m_arcs[k], m, f.arcs ? S::kArcAlpha[k] : 0);
        }
    }

private:
    // One drawable as a chain of transform, opacity and image. The pointers only observe: the
    // nodes belong to the scene graph tree under AuraNode.
    struct Layer {
        QSGTransformNode *transform = nullptr;
        QSGOpacityNode *opacity = nullptr;
        QSGImageNode *image = nullptr;
    };

    // Keeps a texture alive until the next clearLayers. Textures handed to a layer must pass
    // through here, since the image nodes do not free them.
    QSGTexture *own(QSGTexture *texture)
    {
        m_textures.emplace_back(texture);
        return texture;
    }

    // A null topLeft means centred on the origin, so this overload cannot place a layer's corner
    // at exactly (0, 0).
    Layer addLayer(QQuickWindow *window, const AuraCanvas &canvas, const QPointF &topLeft)
    {
        // Centred unless placed.
        const QPointF at = topLeft.isNull() ? QPointF(-canvas.logical.width() / 2, -canvas.logical.height() / 2) : topLeft;
        return addLayer(window, own(window->createTextureFromImage(canvas.image)), QRectF(at, canvas.logical));
    }

    Layer addLayer(QQuickWindow *window, QSGTexture *texture, const QRectF &rect)
    {
        Layer layer;
        layer.transform = new QSGTransformNode;
        layer.opacity = new QSGOpacityNode;
        layer.image = window->createImageNode();
        // Several layers can show the same texture, so a node that owned it would delete it under
        // the others.
        layer.image->setOwnsTexture(false);
        layer.image->setTexture(texture);
        layer.image->setFiltering(QSGTexture::Linear);
        layer.image->setRect(rect);
        // Hidden until apply gives the layer its first alpha.
        layer.opacity->setOpacity(0);
        layer.opacity->appendChildNode(layer.image);
        layer.transform->appendChildNode(layer.opacity);
        appendChildNode(layer.transform);
        return layer;
    }

    static void show(Layer &layer, const QMatrix4x4 &matrix, double alpha)
    {
        if (!layer.transform)
            return;
        // Writing only changed values keeps unchanged nodes from being marked dirty for the
        // renderer.
        if (layer.opacity->opacity() != alpha)
            layer.opacity->setOpacity(alpha);
        // A hidden layer keeps its place: nothing of it is drawn.
        if (alpha > 0 && layer.transform->matrix() != matrix)
            layer.transform->setMatrix(matrix);
    }

    // The nodes are deleted before the textures they point to. Deleting a layer's transform node
    // also deletes the opacity and image nodes below it.
    void clearLayers()
    {
        while (QSGNode *child = firstChild()) {
            removeChildNode(child);
            delete child;
        }
        // The handles now point at deleted nodes and must be emptied, so that show skips any layer
        // the next build does not make.
        m_glow = m_breath = {};
        m_ripples = {};
        m_arcs = {};
        m_textures.clear();
    }

    // The look the layers were built for, which decides the branch apply takes.
    bool m_running = false;
    Layer m_glow;
    Layer m_breath;
    std::array<Layer, 4> m_ripples{};
    std::array<Layer, 3> m_arcs{};
    std::array<std::array<double, kAuraRippleRadii>, 2> m_rippleRadius{};
    std::array<std::array<QRectF, kAuraRippleRadii>, 2> m_rippleRect{};
    // Not reset by clearLayers, so the entries are valid only after a build for the running look;
    // apply reads them in that case alone.
    std::array<std::array<QSGTexture *, kAuraRippleRadii>, 2> m_rippleTextures{};
    std::vector<std::unique_ptr<QSGTexture>> m_textures;
};

} // namespace

// Without this flag Qt Quick never calls updatePaintNode.
ConnectAura::ConnectAura(QQuickItem *parent) : QQuickItem(parent) { setFlag(ItemHasContents); }

// Called as the animation advances: it asks for a repaint but leaves the textures alone.
void ConnectAura::setT(double t)
{
    if (t == m_t)
        return;
    m_t = t;
    emit tChanged();
    update();
}

// No rebuild is needed: the layers are the same either way, and connectAuraFrame leaves the moving
// ones out when animation is off.
void ConnectAura::setAnimate(bool on)
{
    if (on == m_params.animate)
        return;
    m_params.animate = on;
    emit lookChanged();
    update();
}

// The two looks have different layers, so this needs a rebuild and not just a repaint.
void ConnectAura::setRunning(bool on)
{
    if (on == m_params.running)
        return;
    m_params.running = on;
    emit lookChanged();
    reshape();
}

void ConnectAura::setAccent(const QColor &color)
{
    if (color == m_accent)
        return;
    m_accent = color;
    emit lookChanged();
    reshape();
}

// Shared by the numeric setters. Pass shapes as true when build uses the field for a texture,
// otherwise the old image stays on screen; false saves the repainting.
void ConnectAura::setNumber(double &field, double value, bool shapes)
{
    if (value == field)
        return;
    field = value;
    emit lookChanged();
    if (shapes)
        reshape();
    else
        update();
}

void ConnectAura::setOuterRadius(double r) { setNumber(m_params.outerRadius, r, true); }
void ConnectAura::setRingRadius(double r) { setNumber(m_params.ringRadius, r, true); }
void ConnectAura::setGlowBase(double a) { setNumber(m_params.glowBase, a, false); }
void ConnectAura::setGlowPulse(double a) { setNumber(m_params.glowPulse, a, false); }
void ConnectAura::setRipple(double a) { setNumber(m_params.ripple, a, false); }
void ConnectAura::setCoveredRadius(double r) { setNumber(m_params.coveredRadius, r, false); }

// Only sets a flag, so several changes before the next frame cost a single rebuild.
void ConnectAura::reshape()
{
    m_shapesDirty = true;
    update();
}

// The size only moves the centre, while the radii come from the parameters, so a repaint is
// enough.
void ConnectAura::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        update();
}

// Runs during scene graph synchronisation, when the GUI thread is blocked, so the item's members
// can be read directly. With no area or window the node is deleted and null returned; a later call
// then starts with a fresh node.
QSGNode *ConnectAura::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    auto *node = static_cast<AuraNode *>(old);
    if (width() <= 0 || height() <= 0 || !window()) {
        delete node;
        return nullptr;
    }
    if (!node)
        node = new AuraNode;
    const qreal dpr = window()->effectiveDevicePixelRatio();
    // A move to a screen with another pixel ratio also rebuilds, as the textures would otherwise
    // look blurred or waste pixels.
    if (m_shapesDirty || node->dpr != dpr) {
        node->build(window(), m_params, m_accent, dpr);
        m_shapesDirty = false;
    }
    node->apply(connectAuraFrame(m_params, m_t), QPointF(width() / 2, height() / 2));
    return node;
}
