import QtQuick
import QtQuick.Controls
import Dravik.Widgets

// A filled button in the primary colour (the dialogs' main action).
Button {
    id: root

    implicitHeight: 40
    background: Rectangle {
        radius: height / 2
        color: root.down ? Theme.alpha(Theme.colors.primary, 0.85) : Theme.colors.primary
    }
    contentItem: Text {
        text: root.text
        font: Theme.labelLarge
        color: Theme.colors.onPrimary
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        leftPadding: 16
        rightPadding: 16
    }
}
