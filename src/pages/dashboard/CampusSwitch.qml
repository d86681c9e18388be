import QtQuick
import Dravik.Widgets

// A drawn switch (the style's thumb is not drawn by the software renderer).
// It shows `checked` and reports taps; the owner decides what follows.
Item {
    id: root

    property bool checked: false
    signal toggled(bool wanted)

    implicitWidth: 52
    implicitHeight: 32
    activeFocusOnTab: true
    Keys.onSpacePressed: root.toggled(!root.checked)

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: root.checked ? Theme.colors.primary : Theme.colors.surfaceContainerHighest
        border.width: root.checked ? 0 : 2
        border.color: Theme.colors.outline
        Rectangle {
            readonly property real size: root.checked ? 24 : 16
            width: size
            height: size
            radius: size / 2
            anchors.verticalCenter: parent.verticalCenter
            x: root.checked ? parent.width - width - 4 : 8
            color: root.checked ? Theme.colors.onPrimary : Theme.colors.outline
            Behavior on x { NumberAnimation { duration: Theme.duration(150) } }
        }
    }
    MouseArea {
        anchors.fill: parent
        onClicked: root.toggled(!root.checked)
    }
}
