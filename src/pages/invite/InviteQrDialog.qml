import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dravik.Widgets
import Dravik.Invite

// "QR code": the invite link's QR box (or its failure), a hint, Cancel and Save.
InviteDialogFrame {
    id: root
    objectName: "qrDialog"
    required property InviteVM vm
    title: L10n.qrcode
    shown: root.vm.qrDialogOpen
    width: Math.min(348, parent ? parent.width - 40 : 348)
    onDismissed: root.vm.closeQr()
    // For tests.
    property alias saveButton: saveButton

    InviteQrImage {
        objectName: "qrImage"
        Layout.alignment: Qt.AlignHCenter
        Layout.preferredWidth: 232
        Layout.preferredHeight: 232
        visible: !root.vm.qrFailed
        image: root.vm.qrImage
    }
    Rectangle {
        objectName: "qrFailure"
        Layout.alignment: Qt.AlignHCenter
        Layout.preferredWidth: 200
        Layout.preferredHeight: 200
        visible: root.vm.qrFailed
        radius: 12
        color: Theme.colors.errorContainer
        Column {
            anchors.centerIn: parent
            width: parent.width - 24
            spacing: 8
            SvgIcon { anchors.horizontalCenter: parent.horizontalCenter; width: 48; height: 48; source: "qrc:/qt/qml/Dravik/Invite/icons/error.svg"; color: Theme.colors.onErrorContainer }
            Label { width: parent.width; horizontalAlignment: Text.AlignHCenter; wrapMode: Text.Wrap; text: L10n.qrCodeGenerationFailed; color: Theme.colors.onErrorContainer }
        }
    }
    Label {
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: L10n.scanQrCodeOrSaveImage
        font: Theme.bodySmall
        color: Theme.colors.onSurfaceVariant
    }

    actions: [
        Button {
            objectName: "qrCancel"
            flat: true
            text: L10n.cancel
            onClicked: root.vm.closeQr()
        },
        Button {
            id: saveButton
            objectName: "qrSave"
            flat: true
            text: L10n.save
            enabled: !root.vm.qrFailed
            icon.source: "qrc:/qt/qml/Dravik/Invite/icons/save.svg"
            onClicked: root.vm.saveQr()
        }
    ]
}
