import QtQuick
import QtQuick.Controls
import Dravik.Widgets

// The modal wait while the subscription card fetches the plan to renew.
Rectangle {
    id: root
    objectName: "planInfoWaitDialog"
    implicitWidth: column.implicitWidth + 48
    implicitHeight: column.implicitHeight + 48
    radius: 16
    color: Theme.colors.surfaceContainerHigh
    Column {
        id: column
        anchors.centerIn: parent
        spacing: 16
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
            anchors.horizontalCenter: parent.horizontalCenter
            text: L10n.gettingPlanInfo
            font: Theme.bodyMedium
            color: Theme.colors.onSurface
        }
    }
}
