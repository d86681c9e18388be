import QtQuick
import QtQuick.Controls
import Dravik.Widgets

// A filled button in the primary colour (retry buttons of the store pages),
// with an optional icon before its text.
Button {
    id: root
    property string iconSource: ""
    readonly property color contentColor: root.enabled ? Theme.colors.onPrimary : Theme.alpha(Theme.colors.onSurface, 0.38)
    leftPadding: root.iconSource !== "" ? 16 : 24
    rightPadding: 24
    contentItem: Item {
        implicitWidth: row.implicitWidth
        implicitHeight: row.implicitHeight
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 8
            SvgIcon {
                visible: root.iconSource !== ""
                anchors.verticalCenter: parent.verticalCenter
                width: 18; height: 18
                source: root.iconSource
                color: root.contentColor
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: root.text
                font: Theme.labelLarge
                color: root.contentColor
            }
        }
    }
    background: Rectangle {
        implicitHeight: 40
        implicitWidth: 96
        radius: 20
        color: !root.enabled ? Theme.alpha(Theme.colors.onSurface, 0.12) : root.down ? Qt.darker(Theme.colors.primary, 1.1) : Theme.colors.primary
    }
}
