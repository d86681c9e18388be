import QtQuick
import Dravik.Widgets

// The kit's switch: a 52 x 32 track and a thumb that grows when on (the
// style's own thumb needs shaders the software backend lacks).
Rectangle {
    id: root

    property bool checked: false
    signal toggled(bool value)

    implicitWidth: 52
    implicitHeight: 32
    width: implicitWidth
    height: implicitHeight
    radius: 16
    color: root.checked ? Theme.colors.primary : Theme.colors.surfaceContainerHighest
    border.width: root.checked ? 0 : 2
    border.color: Theme.colors.outline
    Accessible.role: Accessible.CheckBox
    Accessible.checked: root.checked

    Rectangle {
        width: root.checked ? 24 : 16
        height: width
        radius: width / 2
        anchors.verticalCenter: parent.verticalCenter
        x: root.checked ? parent.width - width - 4 : 8
        color: root.checked ? Theme.colors.onPrimary : Theme.colors.outline
        Behavior on x { NumberAnimation { duration: Theme.duration(150) } }
    }
    TapHandler { onTapped: root.toggled(!root.checked) }
}
