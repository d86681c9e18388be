import QtQuick
import Dravik.Widgets
import Dravik.Manager

// One cell of the floating tab bar: the icon and, 2 px below, the label.
Item {
    id: root

    property string iconSource
    property string labelText
    property bool selected: false
    signal tapped()

    Accessible.role: Accessible.Button
    Accessible.name: labelText
    Accessible.checked: selected

    Column {
        anchors.centerIn: parent
        spacing: 2
        SvgIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            width: root.selected ? 23 : 21
            height: width
            scale: root.selected ? 1.05 : 1.0
            source: root.iconSource
            color: root.selected ? Theme.colors.primary : Theme.alpha(Theme.colors.onSurfaceVariant, Theme.dark ? 0.72 : 0.78)
            Behavior on scale { enabled: !Render.paused; NumberAnimation { duration: Theme.duration(280); easing.type: Easing.OutCubic } }
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, root.width - 4)
            elide: Text.ElideRight
            maximumLineCount: 1
            text: root.labelText
            font.pointSize: 10.5 * 0.75 // 10.5 px
            font.weight: root.selected ? Font.DemiBold : Font.Medium
            font.letterSpacing: 0.1
            lineHeight: 1.1
            color: root.selected ? Theme.colors.primary : Theme.alpha(Theme.colors.onSurfaceVariant, Theme.dark ? 0.68 : 0.74)
        }
    }
    MouseArea {
        anchors.fill: parent
        onClicked: root.tapped()
    }
}
