import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Account

// A sheet with a title, a back button and its own refresh action, which
// shows a spinner and stays disabled while its refresh runs.
Rectangle {
    id: root
    objectName: "refreshableSheet"
    property RefreshableSheetState sheetState: null
    property string title: ""
    property url bodyUrl
    property var bodyProps: ({})

    color: Theme.colors.surface
    implicitWidth: 450

    // Presses on the sheet stay on the sheet, never reaching the page under it.
    MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons; onWheel: function(wheel) { wheel.accepted = true } }

    Item {
        id: appBar
        width: parent.width
        height: 56
        ToolButton {
            objectName: "sheetBack"
            x: 4
            anchors.verticalCenter: parent.verticalCenter
            icon.source: "qrc:/qt/qml/Dravik/Account/icons/arrow_back.svg"
            icon.color: Theme.colors.onSurface
            onClicked: Overlays.safeNestedPop(root, undefined)
        }
        Text {
            x: 56
            width: parent.width - 112
            anchors.verticalCenter: parent.verticalCenter
            text: root.title
            elide: Text.ElideRight
            font: Theme.titleLarge
            color: Theme.colors.onSurface
        }
        ToolButton {
            objectName: "sheetRefresh"
            anchors.right: parent.right
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            enabled: root.sheetState && !root.sheetState.refreshing
            icon.source: root.sheetState && root.sheetState.refreshing ? "" : "qrc:/qt/qml/Dravik/Account/icons/refresh.svg"
            icon.color: Theme.colors.onSurfaceVariant
            ToolTip.visible: hovered
            ToolTip.text: L10n.refresh
            onClicked: root.sheetState.refresh()
            CommonBusyIndicator {
                objectName: "sheetRefreshing"
                anchors.centerIn: parent
                width: 20; height: 20
                visible: root.sheetState !== null && root.sheetState.refreshing
                running: visible
            }
        }
    }
    Loader {
        id: body
        anchors.top: appBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        Component.onCompleted: setSource(root.bodyUrl, root.bodyProps)
    }
}
