import QtQuick
import QtQuick.Controls
import Dravik.Widgets

// A circular progress indicator: spinning while value is below 0, otherwise
// an arc of value (0..1). Nothing moves while it is hidden.
Item {
    id: root

    property real value: -1
    property real stroke: 3
    implicitWidth: 36
    implicitHeight: 36

    CommonBusyIndicator {
        anchors.fill: parent
        visible: root.value < 0
        running: visible && root.visible && Window.window !== null && Window.window.visible
    }
    Canvas {
        id: arc
        anchors.fill: parent
        visible: root.value >= 0
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            const r = Math.min(width, height) / 2 - root.stroke
            ctx.lineWidth = root.stroke
            ctx.strokeStyle = Theme.alpha(Theme.colors.primary, 0.2)
            ctx.beginPath()
            ctx.arc(width / 2, height / 2, r, 0, 2 * Math.PI)
            ctx.stroke()
            ctx.strokeStyle = Theme.colors.primary
            ctx.beginPath()
            ctx.arc(width / 2, height / 2, r, -Math.PI / 2, -Math.PI / 2 + 2 * Math.PI * Math.max(0, Math.min(1, root.value)))
            ctx.stroke()
        }
        Connections {
            target: root
            function onValueChanged() { arc.requestPaint() }
        }
    }
}
