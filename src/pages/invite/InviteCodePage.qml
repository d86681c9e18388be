import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Dravik.Widgets
import Dravik.Invite

// "Invite management": the account card, the statistics card and the tab
// card (codes, commission records) over an InviteVM, with its dialogs.
Page {
    id: root
    objectName: "inviteCodePage"
    required property InviteVM vm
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
                objectName: "inviteBack"
                icon.source: "qrc:/qt/qml/Dravik/Widgets/icons/arrow_back.svg"
                icon.color: Theme.colors.onSurface
                onClicked: Overlays.safeNestedPop(root, undefined)
            }
            Label {
                Layout.fillWidth: true
                text: L10n.inviteCodeManagement
                elide: Text.ElideRight
                font: Theme.titleLarge
                color: Theme.colors.onSurface
            }
            ToolButton {
                objectName: "inviteRefresh"
                enabled: root.vm.refreshEnabled
                icon.source: "qrc:/qt/qml/Dravik/Invite/icons/refresh.svg"
                icon.color: enabled ? Theme.colors.onSurface : Theme.alpha(Theme.colors.onSurface, 0.38)
                ToolTip.visible: hovered
                ToolTip.text: L10n.refresh
                onClicked: root.vm.refresh()
            }
        }
    }

    CommonBusyIndicator {
        objectName: "inviteLoading"
        anchors.centerIn: parent
        visible: root.vm.view === InviteVM.Loading
        running: visible
    }
    Column {
        objectName: "inviteError"
        anchors.centerIn: parent
        width: parent.width - 48
        spacing: 8
        visible: root.vm.view === InviteVM.Error
        Label {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: root.vm.errorMessage
            color: Theme.colors.error
        }
        InviteButton {
            objectName: "inviteRetry"
            anchors.horizontalCenter: parent.horizontalCenter
            iconName: "refresh"
            text: L10n.retry
            onClicked: root.vm.reload()
        }
    }
    Label {
        objectName: "inviteNoData"
        anchors.centerIn: parent
        visible: root.vm.view === InviteVM.Empty
        text: L10n.noMessage
        color: Theme.colors.onSurfaceVariant
    }
    Flickable {
        id: content
        objectName: "inviteContent"
        anchors.fill: parent
        visible: root.vm.view === InviteVM.Content
        contentHeight: cards.implicitHeight + 24
        clip: true
        boundsBehavior: Flickable.DragOverBounds
        ScrollBar.vertical: CommonScrollBar {}
        onDragEnded: if (contentY - originY < -64) root.vm.pullRefresh()
        Column {
            id: cards
            x: 12
            y: 8
            width: content.width - 24
            spacing: 8
            InviteAccountCard { width: parent.width; vm: root.vm; visible: root.vm.hasAccount }
            InviteStatsCard { width: parent.width; vm: root.vm }
            InviteTabCard { width: parent.width; vm: root.vm; page: root }
        }
    }

    // The dialogs, for tests and the picture runs.
    property alias withdrawDialog: withdrawDialog
    property alias transferDialog: transferDialog
    property alias qrDialog: qrDialog
    WithdrawDialog { id: withdrawDialog; vm: root.vm }
    TransferDialog { id: transferDialog; vm: root.vm }
    InviteQrDialog { id: qrDialog; vm: root.vm }
}
