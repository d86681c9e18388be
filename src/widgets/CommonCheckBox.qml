import QtQuick
import QtQuick.Controls
import Dravik.Widgets

// The round check box of selectable rows: shows value, reports a tap.
AbstractButton {
    id: root

    property bool value: false
    signal changed(bool value)

    implicitWidth: 40
    implicitHeight: 40
    focusPolicy: Qt.NoFocus
    onClicked: root.changed(!root.value)

    Rectangle {
        anchors.centerIn: parent
        width: 20
        height: 20
        radius: 10
        color: root.value ? Theme.colors.primary : "transparent"
        border.width: root.value ? 0 : 2
        border.color: Theme.colors.onSurfaceVariant
        SvgIcon {
            anchors.centerIn: parent
            width: 16
            height: 16
            visible: root.value
            source: "check"
            color: Theme.colors.onPrimary
        }
    }
}
