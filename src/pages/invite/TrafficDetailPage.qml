import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Dravik.Widgets
import Dravik.Invite

// "Traffic detail": one card per traffic record in the panel's order.
Page {
    id: root
    objectName: "trafficDetailPage"
    required property TrafficDetailVM vm
    implicitWidth: 450

    Component.onCompleted: root.vm.start()

    background: Rectangle { color: Theme.colors.surface }
    header: ToolBar {
        Material.background: Theme.colors.surface
        Material.elevation: 0
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 4
            anchors.rightMargin: 4
            ToolButton {
                objectName: "trafficBack"
                icon.source: "qrc:/qt/qml/Dravik/Widgets/icons/arrow_back.svg"
                icon.color: Theme.colors.onSurface
                onClicked: Overlays.safeNestedPop(root, undefined)
            }
            Label {
                Layout.fillWidth: true
                text: L10n.trafficDetail
                elide: Text.ElideRight
                font: Theme.titleLarge
                color: Theme.colors.onSurface
            }
            Item {
                Layout.preferredWidth: 48
                Layout.preferredHeight: 48
                CommonBusyIndicator {
                    objectName: "trafficRefreshing"
                    anchors.centerIn: parent
                    width: 20
                    height: 20
                    visible: root.vm.refreshing
                    running: visible
                }
                ToolButton {
                    objectName: "trafficRefresh"
                    anchors.centerIn: parent
                    visible: !root.vm.refreshing
                    icon.source: "qrc:/qt/qml/Dravik/Invite/icons/refresh.svg"
                    icon.color: Theme.colors.onSurface
                    ToolTip.visible: hovered
                    ToolTip.text: L10n.refresh
                    onClicked: root.vm.refresh()
                }
            }
        }
    }

    CommonBusyIndicator {
        objectName: "trafficLoading"
        anchors.centerIn: parent
        visible: root.vm.view === TrafficDetailVM.Loading
        running: visible
    }
    Column {
        objectName: "trafficError"
        anchors.centerIn: parent
        width: parent.width - 48
        spacing: 16
        visible: root.vm.view === TrafficDetailVM.Error
        SvgIcon { anchors.horizontalCenter: parent.horizontalCenter; width: 64; height: 64; source: "qrc:/qt/qml/Dravik/Invite/icons/error.svg"; color: Theme.colors.error }
        Label {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: root.vm.errorText
            color: Theme.colors.error
        }
        InviteButton {
            objectName: "trafficRetry"
            anchors.horizontalCenter: parent.horizontalCenter
            iconName: "refresh"
            text: L10n.retry
            onClicked: root.vm.reload()
        }
    }
    Column {
        objectName: "trafficEmpty"
        anchors.centerIn: parent
        spacing: 16
        visible: root.vm.view === TrafficDetailVM.Empty
        SvgIcon { anchors.horizontalCenter: parent.horizontalCenter; width: 64; height: 64; source: "qrc:/qt/qml/Dravik/Invite/icons/data_usage.svg"; color: Theme.alpha(Theme.colors.onSurfaceVariant, 0.5) }
        Label { anchors.horizontalCenter: parent.horizontalCenter; text: L10n.noTrafficRecord; color: Theme.colors.onSurfaceVariant }
    }
    ListView {
        id: list
        objectName: "trafficList"
        anchors.fill: parent
        visible: root.vm.view === TrafficDetailVM.Content
        model: root.vm.records
        topMargin: 16
        bottomMargin: 16
        clip: true
        cacheBuffer: 500
        boundsBehavior: Flickable.DragOverBounds
        ScrollBar.vertical: CommonScrollBar {}
        onDragEnded: if (contentY - originY < -64) root.vm.reload()
        delegate: TrafficCard { x: 16; width: list.width - 32 }
    }
}
