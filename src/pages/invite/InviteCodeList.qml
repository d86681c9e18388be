import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dravik.Widgets
import Dravik.Invite

// The invite code tab: a header with the count and, below 10 codes, the
// create button; then the codes (a row copies, its QR button opens the QR
// dialog) or the no-code view. Pulling the list down reloads the page data.
Item {
    id: root
    objectName: "inviteCodeTab"
    required property InviteVM vm
    property Item page

    RowLayout {
        id: header
        x: 12
        y: 8
        width: parent.width - 24
        height: 36
        spacing: 6
        SvgIcon { Layout.preferredWidth: 18; Layout.preferredHeight: 18; source: "qrc:/qt/qml/Dravik/Invite/icons/link.svg"; color: Theme.colors.primary }
        Label {
            objectName: "codeCountText"
            Layout.fillWidth: true
            text: L10n.inviteCodeList + " (" + root.vm.codeCount + ")"
            elide: Text.ElideRight
            font: Theme.titleSmall
            color: Theme.colors.onSurface
        }
        InviteButton {
            objectName: "createCodeButton"
            visible: root.vm.canCreate
            enabled: !root.vm.loading
            small: true
            iconName: "add"
            text: L10n.createInviteCode
            Layout.maximumWidth: root.width * 0.55
            onClicked: root.vm.createCode()
        }
    }
    Column {
        objectName: "noCodeView"
        anchors.centerIn: parent
        anchors.verticalCenterOffset: 20
        spacing: 12
        visible: root.vm.codeCount === 0
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 64; height: 64; radius: 32
            color: Theme.colors.surfaceContainerHigh
            SvgIcon { anchors.centerIn: parent; width: 32; height: 32; source: "qrc:/qt/qml/Dravik/Invite/icons/code_off.svg"; color: Theme.colors.onSurfaceVariant }
        }
        Label { anchors.horizontalCenter: parent.horizontalCenter; text: L10n.noInviteCode; color: Theme.colors.onSurfaceVariant }
    }
    ListView {
        id: list
        objectName: "codeList"
        anchors.top: header.bottom
        anchors.topMargin: 8
        anchors.bottom: parent.bottom
        width: parent.width
        visible: root.vm.codeCount > 0
        model: root.vm.codes
        spacing: 8
        bottomMargin: 12
        clip: true
        cacheBuffer: 500
        boundsBehavior: Flickable.DragOverBounds
        ScrollBar.vertical: CommonScrollBar {}
        onDragEnded: if (contentY - originY < -64) root.vm.reload()
        delegate: Rectangle {
            id: row
            required property string code
            required property string createdText
            objectName: "codeRow_" + row.code
            x: 12
            width: list.width - 24
            height: 64
            radius: 10
            color: rowArea.containsMouse ? Theme.colors.surfaceContainerHigh : Theme.colors.surfaceContainer
            MouseArea {
                id: rowArea
                anchors.fill: parent
                hoverEnabled: true
                onClicked: root.vm.copyCode(row.code)
            }
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 8
                spacing: 8
                SvgIcon { Layout.preferredWidth: 18; Layout.preferredHeight: 18; source: "qrc:/qt/qml/Dravik/Invite/icons/link.svg"; color: Theme.colors.primary }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 4
                    Label { Layout.fillWidth: true; text: row.code; elide: Text.ElideRight; font.family: "monospace"; font.pixelSize: 15; font.bold: true; color: Theme.colors.onSurface }
                    RowLayout {
                        spacing: 4
                        SvgIcon { Layout.preferredWidth: 14; Layout.preferredHeight: 14; source: "qrc:/qt/qml/Dravik/Invite/icons/schedule.svg"; color: Theme.colors.onSurfaceVariant }
                        Label { text: row.createdText; font: Theme.bodySmall; color: Theme.colors.onSurfaceVariant }
                    }
                }
                RoundButton {
                    objectName: "qrButton"
                    flat: true
                    icon.source: "qrc:/qt/qml/Dravik/Invite/icons/qr_code.svg"
                    icon.color: Theme.colors.primary
                    onClicked: root.vm.openQr(row.code, Theme.dark, Theme.colors.surfaceContainerHigh, Theme.colors.outlineVariant)
                }
                RoundButton {
                    objectName: "copyButton"
                    flat: true
                    icon.source: "qrc:/qt/qml/Dravik/Invite/icons/copy.svg"
                    icon.color: Theme.colors.primary
                    onClicked: root.vm.copyCode(row.code)
                }
            }
        }
    }
}
