import QtQuick
import QtQuick.Controls
import Dravik.Widgets

// An icon button on the secondary container colour.
AbstractButton {
    id: root

    property string iconSource: ""
    property real iconSize: 24
    property color iconColor: Theme.colors.onSecondaryContainer
    property real cornerRadius: height / 2
    property string tip: ""

    implicitWidth: iconSize + 24
    implicitHeight: iconSize + 24
    ToolTip.visible: hovered && tip !== ""
    ToolTip.text: tip
    background: Rectangle {
        radius: root.cornerRadius
        color: Theme.colors.secondaryContainer
        opacity: root.down ? 0.8 : 1
    }
    contentItem: Item {
        SvgIcon {
            anchors.centerIn: parent
            width: root.iconSize
            height: root.iconSize
            source: root.iconSource
            color: root.iconColor
        }
    }
}
