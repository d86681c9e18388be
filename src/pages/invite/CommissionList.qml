import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dravik.Widgets
import Dravik.Invite

// The commission records tab: loading, error with Retry, the records with a
// header, or "No Commission Records". Pulling the list down reloads it.
Item {
    id: root
    objectName: "commissionTab"
    required property InviteVM vm
    readonly property bool showList: root.vm.commissionView === InviteVM.Content

    CommonBusyIndicator {
        objectName: "commissionLoading"
        anchors.centerIn: parent
        visible: root.vm.commissionView === InviteVM.Loading
        running: visible
    }
    Column {
        objectName: "commissionErrorView"
        anchors.centerIn: parent
        width: parent.width - 32
        spacing: 12
        visible: root.vm.commissionView === InviteVM.Error
        Label {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: root.vm.commissionError
            color: Theme.colors.error
        }
        InviteButton {
            objectName: "commissionRetry"
            anchors.horizontalCenter: parent.horizontalCenter
            small: true
            iconName: "refresh"
            text: L10n.retry
            onClicked: root.vm.reloadCommissions()
        }
    }
    Column {
        objectName: "noCommissionView"
        anchors.centerIn: parent
        spacing: 12
        visible: root.vm.commissionView === InviteVM.Empty
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 64; height: 64; radius: 32
            color: Theme.colors.surfaceContainerHigh
            SvgIcon { anchors.centerIn: parent; width: 32; height: 32; source: "qrc:/qt/qml/Dravik/Invite/icons/receipt.svg"; color: Theme.colors.onSurfaceVariant }
        }
        Label { anchors.horizontalCenter: parent.horizontalCenter; text: L10n.noCommissionRecords; color: Theme.colors.onSurfaceVariant }
    }
    RowLayout {
        id: header
        x: 12
        y: 8
        width: parent.width - 24
        height: 36
        spacing: 6
        visible: root.showList
        SvgIcon { Layout.preferredWidth: 18; Layout.preferredHeight: 18; source: "qrc:/qt/qml/Dravik/Invite/icons/receipt.svg"; color: Theme.colors.primary }
        Label {
            objectName: "commissionCountText"
            Layout.fillWidth: true
            text: L10n.commissionRecords + " (" + root.vm.commissionCount + ")"
            elide: Text.ElideRight
            font: Theme.titleSmall
            color: Theme.colors.onSurface
        }
    }
    ListView {
        id: list
        objectName: "commissionList"
        anchors.top: header.bottom
        anchors.topMargin: 8
        anchors.bottom: parent.bottom
        width: parent.width
        visible: root.showList
        model: root.vm.commissions
        spacing: 8
        bottomMargin: 12
        clip: true
        cacheBuffer: 500
        boundsBehavior: Flickable.DragOverBounds
        ScrollBar.vertical: CommonScrollBar {}
        onDragEnded: if (contentY - originY < -64) root.vm.reloadCommissions()
        delegate: Rectangle {
            id: row
            required property string createdText
            required property string orderAmountText
            required property string commissionText
            x: 12
            width: list.width - 24
            height: rowBody.implicitHeight + 24
            radius: 10
            color: Theme.colors.surfaceContainer
            ColumnLayout {
                id: rowBody
                x: 12
                y: 12
                width: parent.width - 24
                spacing: 8
                RowLayout {
                    spacing: 4
                    SvgIcon { Layout.preferredWidth: 14; Layout.preferredHeight: 14; source: "qrc:/qt/qml/Dravik/Invite/icons/schedule.svg"; color: Theme.colors.onSurfaceVariant }
                    Label { text: row.createdText; font: Theme.bodySmall; color: Theme.colors.onSurfaceVariant }
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    ColumnLayout {
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        spacing: 2
                        Label { text: L10n.orderAmount; font: Theme.labelSmall; color: Theme.colors.onSurfaceVariant; elide: Text.ElideRight; Layout.fillWidth: true }
                        Label { text: row.orderAmountText; font.bold: true; color: Theme.colors.onSurface }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        spacing: 2
                        Label { text: L10n.commissionAmount; font: Theme.labelSmall; color: Theme.colors.onSurfaceVariant; elide: Text.ElideRight; Layout.fillWidth: true }
                        Label { text: row.commissionText; font.bold: true; color: Theme.colors.primary }
                    }
                }
            }
        }
    }
}
