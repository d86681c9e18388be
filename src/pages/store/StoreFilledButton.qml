import QtQuick
import QtQuick.Controls
import Dravik.Widgets

// A filled button in the primary colour (retry buttons of the store pages).
Button {
    id: root
    leftPadding: 24
    rightPadding: 24
    contentItem: Text {
        text: root.text
        font: Theme.labelLarge
        color: root.enabled ? Theme.colors.onPrimary : Theme.alpha(Theme.colors.onSurface, 0.38)
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        implicitHeight: 40
        implicitWidth: 96
        radius: 20
        color: !root.enabled ? Theme.alpha(Theme.colors.onSurface, 0.12) : root.down ? Qt.darker(Theme.colors.primary, 1.1) : Theme.colors.primary
    }
}
