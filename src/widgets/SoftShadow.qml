import QtQuick
import Dravik.Widgets

// A soft shadow under a rounded shape, drawn with plain rectangles so every
// renderer shows it: rings of the colour, each wider and fainter, spread over
// the blur distance. Place it before the shape, with the same geometry
// (anchors.fill: shape); offsetY moves it down, spread grows (or shrinks) it.
Item {
    id: root

    property color color: Qt.rgba(0, 0, 0, 0.2)
    property real radius: 0
    property real blur: 8
    property real spread: 0
    property real offsetX: 0
    property real offsetY: 0
    readonly property int steps: 6

    Repeater {
        model: root.blur > 0 && root.color.a > 0 ? root.steps : 0
        Rectangle {
            required property int index
            // Ring i reaches out (i + 1) / steps of the blur; together they
            // fade from the colour's alpha at the edge to nothing.
            readonly property real reach: root.spread + (index + 1) / root.steps * root.blur / 2 - root.blur / 4
            x: root.offsetX - reach
            y: root.offsetY - reach
            width: root.width + 2 * reach
            height: root.height + 2 * reach
            radius: Math.max(0, root.radius + reach)
            color: Qt.rgba(root.color.r, root.color.g, root.color.b, root.color.a / root.steps * 1.6)
            antialiasing: true
        }
    }
}
