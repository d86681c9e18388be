import QtQuick
import Dravik.Widgets
import Dravik.Dashboard

// Run time and the current rates while the proxy runs; nothing otherwise.
DashboardPillFrame {
    id: root

    fill: Theme.colors.surfaceContainerHigh
    visible: Dashboard.running

    Row {
        id: line
        anchors.centerIn: parent
        spacing: 2
        scale: Math.min(1, (root.width - 12) / Math.max(1, implicitWidth))
        SvgIcon {
            width: 14; height: 14
            anchors.verticalCenter: parent.verticalCenter
            source: "qrc:/qt/qml/Dravik/Dashboard/icons/dashboard_bolt.svg"
            color: Theme.colors.primary
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: Dashboard.runTimeText
            font: root.pillFont
            color: Theme.colors.onSurface
            rightPadding: 4
        }
        SvgIcon {
            width: 14; height: 14
            anchors.verticalCenter: parent.verticalCenter
            source: "qrc:/qt/qml/Dravik/Dashboard/icons/dashboard_arrow_down.svg"
            color: Theme.darken2SecondaryContainer
        }
        Text {
            objectName: "downRateText"
            anchors.verticalCenter: parent.verticalCenter
            text: Dashboard.downRateText
            font: root.pillFont
            color: Theme.colors.onSurface
            rightPadding: 2
        }
        SvgIcon {
            width: 14; height: 14
            anchors.verticalCenter: parent.verticalCenter
            source: "qrc:/qt/qml/Dravik/Dashboard/icons/dashboard_arrow_up.svg"
            color: Theme.darken3PrimaryContainer
        }
        Text {
            objectName: "upRateText"
            anchors.verticalCenter: parent.verticalCenter
            text: Dashboard.upRateText
            font: root.pillFont
            color: Theme.colors.onSurface
        }
    }

    readonly property font pillFont: Qt.font({ family: Theme.bodySmall.family, pixelSize: Theme.bodySmall.pixelSize, weight: Font.Medium })
}
