import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dravik.Widgets
import Dravik.Invite

// "Transfer to balance": the commission balance and the amount to move.
// While the transfer is sent nothing closes the dialog.
InviteDialogFrame {
    id: root
    objectName: "transferDialog"
    required property InviteVM vm
    title: L10n.transferToBalance
    shown: root.vm.transferDialogOpen
    locked: root.vm.transferSubmitting
    onDismissed: root.vm.closeTransferDialog()
    onShownChanged: if (root.shown) amount.text = ""
    // For tests.
    property alias amountField: amount
    property alias cancelButton: cancelButton
    property alias confirmButton: confirmButton

    Label {
        objectName: "transferBalance"
        Layout.fillWidth: true
        text: root.vm.dialogBalanceLine
        wrapMode: Text.Wrap
        color: Theme.colors.onSurfaceVariant
    }
    Label { text: L10n.amountToTransfer; font: Theme.labelMedium; color: Theme.colors.primary; Layout.bottomMargin: -12 }
    RowLayout {
        Layout.fillWidth: true
        spacing: 6
        Label { text: root.vm.currencySymbol; font: Theme.bodyLarge; color: Theme.colors.onSurfaceVariant }
        TextField {
            id: amount
            objectName: "amountField"
            Layout.fillWidth: true
            placeholderText: L10n.amountToTransfer
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            enabled: !root.vm.transferSubmitting
            onAccepted: root.vm.confirmTransfer(amount.text)
        }
    }
    ProgressBar {
        objectName: "transferProgress"
        Layout.fillWidth: true
        indeterminate: true
        visible: root.vm.transferSubmitting
    }

    actions: [
        Button {
            id: cancelButton
            objectName: "transferCancel"
            flat: true
            text: L10n.cancel
            enabled: !root.vm.transferSubmitting
            onClicked: root.vm.closeTransferDialog()
        },
        Button {
            id: confirmButton
            objectName: "transferConfirm"
            flat: true
            text: L10n.confirmTransfer
            enabled: !root.vm.transferSubmitting
            onClicked: root.vm.confirmTransfer(amount.text)
        }
    ]
}
