import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Dravik.Widgets
import Dravik.Dashboard

// The core status pill: a mark and text by status, then the version; a tap
// asks to restart the core (nothing while it connects).
DashboardPillFrame {
    id: root

    readonly property bool connecting: Dashboard.coreConnecting
    readonly property bool connected: Dashboard.coreConnected
    readonly property color statusColor: Dashboard.statusIsError ? Theme.colors.error : Theme.colors.onSurfaceVariant

    fill: Theme.colors.surfaceContainerHighest
    objectName: "coreStatusPill"
    tappable: !root.connecting
    onTapped: Dashboard.tapCoreStatus()
    ToolTip.text: L10n.coreStatus
    ToolTip.visible: hover.hovered
    ToolTip.delay: 500

    Row {
        id: row
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        leftPadding: 4
        rightPadding: 4
        Item {
            width: 14
            height: 14
            anchors.verticalCenter: parent.verticalCenter
            CommonBusyIndicator {
                anchors.centerIn: parent
                width: 22
                height: 22
                visible: root.connecting
                running: visible
                color: Theme.colors.onSurfaceVariant
            }
            // Under reduced motion the indicator stands still: a ring of the same stroke.
            Rectangle {
                anchors.fill: parent
                visible: root.connecting && Theme.reducedMotion
                radius: width / 2
                color: "transparent"
                border.width: 2
                border.color: Theme.colors.onSurfaceVariant
            }
            SvgIcon {
                anchors.fill: parent
                visible: !root.connecting
                source: root.connected ? "qrc:/qt/qml/Dravik/Dashboard/icons/dashboard_check.svg"
                                                             : "qrc:/qt/qml/Dravik/Dashboard/icons/dashboard_refresh.svg"
                color: root.connected ? Theme.colors.primary : Theme.colors.error
            }
        }
        Text {
            visible: !root.connected
            anchors.verticalCenter: parent.verticalCenter
            text: Dashboard.statusText
            font: Theme.labelSmall
            color: root.statusColor
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: Dashboard.versionText
            font.family: Theme.labelSmall.family
            font.pixelSize: Theme.labelSmall.pixelSize
            font.weight: Font.Medium
            color: Theme.colors.onSurfaceVariant
        }
    }
    HoverHandler {
        id: hover
    }

}
