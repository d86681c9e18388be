import QtQuick
import QtQuick.Controls
import Dravik.Widgets

// The check-in's filled button in the primary colour; `busy` shows a small
// ring in place of the text.
Button {
    id: root

    property bool busy: false
    property string iconSource: ""

    leftPadding: 20
    rightPadding: 20
    contentItem: Item {
        implicitWidth: row.implicitWidth
        implicitHeight: 20
        Row {
            id: row
            anchors.centerIn: parent
            visible: !root.busy
            spacing: 6
            SvgIcon {
                visible: root.iconSource !== ""
                width: 18; height: 18
                anchors.verticalCenter: parent.verticalCenter
                source: root.iconSource
                color: label.color
            }
            Text {
                id: label
                anchors.verticalCenter: parent.verticalCenter
                text: root.text
                font: Theme.labelLarge
                color: root.enabled ? Theme.colors.onPrimary : Theme.alpha(Theme.colors.onSurface, 0.38)
            }
        }
        CommonBusyIndicator {
            objectName: "busyRing"
            anchors.centerIn: parent
            width: 20; height: 20
            visible: root.busy
            running: visible
        }
    }
    background: Rectangle {
        implicitHeight: 40
        implicitWidth: 88
        radius: 20
        color: !root.enabled ? Theme.alpha(Theme.colors.onSurface, 0.12) : root.down ? Qt.darker(Theme.colors.primary, 1.1) : Theme.colors.primary
    }
}
