import QtQuick
import Dravik.Dashboard

// The aura around the connect button: a glow, a breathing ring while
// stopped, ripples and three orbiting arcs while running. t runs 0 → 1 over
// one cycle; only this canvas repaints per frame.
Canvas {
    id: root

    property real t: 0
    property bool animate: false
    property bool running: false
    property color accent: "transparent"
    property real outerRadius: 100
    property real ringRadius: 80
    property real glowBase: 0
    property real glowPulse: 0
    property real ripple: 0

    renderStrategy: Canvas.Cooperative
    onTChanged: requestPaint()
    onAccentChanged: requestPaint()
    onAnimateChanged: requestPaint()
    onRunningChanged: requestPaint()
    onWidthChanged: requestPaint()

    function rgba(a) {
        return Qt.rgba(accent.r, accent.g, accent.b, Math.max(0, Math.min(1, a)))
    }

    function ripples(ctx, cx, cy, q, largest, startFraction, strength, width) {
        ctx.lineWidth = width
        for (let k = 0; k < 2; ++k) {
            const m = (k / 2 + q) % 1
            const s = Math.sin(Math.PI * m)
            if (s < 0.02)
                continue
            const alpha = s * strength
            if (alpha < 0.02)
                continue
            const r = startFraction * largest + (largest - startFraction * largest) * m
            ctx.strokeStyle = rgba(alpha)
            ctx.beginPath()
            ctx.arc(cx, cy, r, 0, 2 * Math.PI)
            ctx.stroke()
        }
    }

    onPaint: {
        const ctx = getContext("2d")
        ctx.reset()
        const cx = width / 2, cy = height / 2
        const wave = Math.sin(2 * Math.PI * t) * 0.5 + 0.5
        const p = animate ? wave : 0
        const a = glowBase + glowPulse * p
        if (a > 0.008) {
            const g = ctx.createRadialGradient(cx, cy, 0, cx, cy, outerRadius)
            g.addColorStop(0, rgba(a))
            g.addColorStop(0.52, rgba(0.4 * a))
            g.addColorStop(1, rgba(0))
            ctx.fillStyle = g
            ctx.beginPath()
            ctx.arc(cx, cy, outerRadius, 0, 2 * Math.PI)
            ctx.fill()
        }
        if (!animate)
            return
        ctx.lineCap = "round"
        if (!running) {
            ctx.lineWidth = 1.8
            ctx.strokeStyle = rgba(0.12 + 0.12 * wave)
            ctx.beginPath()
            ctx.arc(cx, cy, 0.88 * ringRadius, 0, 2 * Math.PI)
            ctx.stroke()
            return
        }
        const q = (1.15 * t) % 1
        ripples(ctx, cx, cy, q, 0.95 * outerRadius, 0.6, 0.8 * ripple, 1.6)
        ripples(ctx, cx, cy, q, 0.93 * ringRadius, 0.52, ripple, 2.2)
        ctx.lineWidth = 2.2
        for (let k = 0; k < 3; ++k) {
            const start = (k * 120 + 360 * t) * Math.PI / 180
            ctx.strokeStyle = rgba(k === 1 ? 0.22 : 0.36)
            ctx.beginPath()
            ctx.arc(cx, cy, 0.9 * ringRadius, start, start + 2 * Math.PI / 11)
            ctx.stroke()
        }
    }
}
