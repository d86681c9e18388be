import QtQuick
import QtQuick.Controls
import Dravik.Widgets

// The modal wait of the reset-traffic purchase while the plan's reset price
// is fetched and the order created.
Rectangle {
    id: root
    objectName: "resetLoadingDialog"
    implicitWidth: Math.max(200, label.implicitWidth + 48)
    implicitHeight: column.implicitHeight + 48
    radius: 16
    color: Theme.colors.surfaceContainerHigh
    Column {
        id: column
        anchors.centerIn: parent
        spacing: 20
        CommonBusyIndicator {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: !Theme.reducedMotion
            running: root.visible
        }
        // Under reduced motion: a still ring.
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: Theme.reducedMotion
            width: 40; height: 40
            radius: 20
            color: "transparent"
            border.width: 4
            border.color: Theme.colors.primary
        }
        Text {
            id: label
            anchors.horizontalCenter: parent.horizontalCenter
            text: L10n.loading
            font: Theme.bodyMedium
            color: Theme.colors.onSurface
        }
    }
}
