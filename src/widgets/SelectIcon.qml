import QtQuick
import Dravik.Widgets

// The mark of a chosen tile: a check on an inverse-primary circle.
Rectangle {
    id: root

    property ColorScheme colors: Theme.colors

    implicitWidth: 24
    implicitHeight: 24
    radius: width / 2
    color: colors.inversePrimary
    SvgIcon {
        anchors.centerIn: parent
        width: 16
        height: 16
        source: "check"
        color: root.colors.onSurface
    }
}
