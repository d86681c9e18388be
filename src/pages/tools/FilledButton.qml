import QtQuick
import QtQuick.Controls
import Dravik.Widgets

// A compact filled button in the given colours.
AbstractButton {
    id: root

    property color fill: Theme.colors.primary
    property color ink: Theme.colors.onPrimary

    implicitHeight: 36
    implicitWidth: label.implicitWidth + 32
    background: Rectangle {
        radius: height / 2
        color: root.fill
        opacity: root.down ? 0.85 : 1
    }
    contentItem: Text {
        id: label
        text: root.text
        font: Theme.labelLarge
        color: root.ink
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
}
