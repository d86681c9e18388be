import QtQuick
import Dravik.Widgets
import Dravik.Notice

// The moving line: the text, a gap of 48 and the text again, shifted left by
// phase x textWidth; the phase runs 0 → 1 once per cycle and wraps without a
// seam. A pause keeps the phase; a new text starts a new cycle at 0. The
// right fifth fades out.
Item {
    id: root

    required property MarqueeController controller
    property color fadeColor: Theme.colors.surface
    // False: the line stands still at its start.
    property bool moving: true
    property real phase: 0

    clip: true

    Row {
        objectName: "marqueeRow"
        x: -root.phase * root.controller.textWidth
        height: parent.height
        spacing: 48
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: root.controller.text
            textFormat: Text.PlainText
            font: root.controller.font
            color: Theme.colors.onSurfaceVariant
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: root.controller.text
            textFormat: Text.PlainText
            font: root.controller.font
            color: Theme.colors.onSurfaceVariant
        }
    }

    // One animation per cycle: a new text replaces it, starting at 0.
    readonly property bool animationRunning: cycleLoader.item ? cycleLoader.item.ticking : false
    Loader {
        id: cycleLoader
        active: root.controller.hasAnimation
        sourceComponent: Item {
            readonly property bool ticking: anim.running && !anim.paused
            NumberAnimation {
                id: anim
                target: root
                property: "phase"
                from: 0
                to: 1
                duration: Math.max(1, root.controller.durationMs)
                loops: Animation.Infinite
                running: root.moving
                paused: running && !root.controller.playing
            }
        }
    }
    Connections {
        target: root.controller
        function onCycleChanged() {
            cycleLoader.active = false
            root.phase = 0
            cycleLoader.active = Qt.binding(() => root.controller.hasAnimation)
        }
    }

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0.0; color: Theme.alpha(root.fadeColor, 0) }
            GradientStop { position: 0.78; color: Theme.alpha(root.fadeColor, 0) }
            GradientStop { position: 1.0; color: root.fadeColor }
        }
    }
}
