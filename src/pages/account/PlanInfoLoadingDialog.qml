import QtQuick
import QtQuick.Controls
import Dravik.Widgets

// The modal wait while the plan of the account is fetched.
Rectangle {
    id: root
    objectName: "planInfoLoadingDialog"
    implicitWidth: 220
    implicitHeight: 130
    radius: 16
    color: Theme.colors.surfaceContainerHigh
    Column {
        anchors.centerIn: parent
        spacing: 16
        CommonBusyIndicator { anchors.horizontalCenter: parent.horizontalCenter; running: true }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: L10n.gettingPlanInfo
            font: Theme.bodyMedium
            color: Theme.colors.onSurface
        }
    }
}
