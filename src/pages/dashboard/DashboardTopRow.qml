import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Dashboard

// The dashboard's top row: the core status pill, the connection pill, the
// notice centre and the features buttons. A file of its own, read by address
// once the page has drawn its first frame.
Row {
    id: topRow

    // The dashboard page: its notice-centre request and its feature sheet.
    property Item page: null

    topPadding: 8
    bottomPadding: 6
    spacing: 8
    CoreStatusPill { id: statusPill }
    // Made while connected, the only time it shows.
    Loader {
        visible: Dashboard.running
        active: Dashboard.running
        width: Math.max(0, topRow.width - statusPill.width - 2 * 40 - 3 * 8)
        source: Qt.resolvedUrl("DashboardConnectionPill.qml")
    }
    Item {
        visible: !Dashboard.running
        width: Math.max(0, topRow.width - statusPill.width - 2 * 40 - 3 * 8)
        height: 1
    }
    DashboardPillFrame {
        objectName: "noticeCenterButton"
        circle: true
        ToolTip.text: L10n.noticeCenter
        ToolTip.visible: hovered
        SvgIcon {
            anchors.centerIn: parent
            width: 20; height: 20
            source: "qrc:/qt/qml/Dravik/Dashboard/icons/dashboard_bell.svg"
            color: Theme.colors.onSurfaceVariant
        }
        tappable: true
        onTapped: if (topRow.page) topRow.page.noticeCenterRequested()
    }
    DashboardPillFrame {
        objectName: "featureButton"
        circle: true
        ToolTip.text: L10n.feature
        ToolTip.visible: hovered
        SvgIcon {
            anchors.centerIn: parent
            width: 20; height: 20
            source: "qrc:/qt/qml/Dravik/Dashboard/icons/dashboard_apps.svg"
            color: Theme.colors.onSurfaceVariant
        }
        tappable: true
        onTapped: if (topRow.page) topRow.page.openFeatures()
    }
}
