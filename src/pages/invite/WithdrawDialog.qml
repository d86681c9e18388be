import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dravik.Widgets
import Dravik.Invite

// "Withdraw": the commission balance, the collection method and account.
// While the application is sent nothing closes the dialog.
InviteDialogFrame {
    id: root
    objectName: "withdrawDialog"
    required property InviteVM vm
    title: L10n.withdraw
    shown: root.vm.withdrawDialogOpen
    locked: root.vm.withdrawSubmitting
    onDismissed: root.vm.closeWithdrawDialog()
    onShownChanged: if (root.shown) account.text = ""
    // For tests.
    property alias accountField: account
    property alias cancelButton: cancelButton
    property alias confirmButton: confirmButton

    Label {
        objectName: "withdrawBalance"
        Layout.fillWidth: true
        text: root.vm.dialogBalanceLine
        wrapMode: Text.Wrap
        color: Theme.colors.onSurfaceVariant
    }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 4
        visible: !root.vm.withdrawFreeText
        Label { text: L10n.collectionMethod; font: Theme.labelMedium; color: Theme.colors.primary }
        CommonComboBox {
            id: method
            objectName: "methodBox"
            Layout.fillWidth: true
            model: root.vm.withdrawMethods
            currentIndex: root.vm.selectedMethod
            enabled: !root.vm.withdrawSubmitting
            onActivated: function(index) { root.vm.selectMethod(index) }
        }
    }
    Label { text: L10n.collectionAccount; font: Theme.labelMedium; color: Theme.colors.primary; Layout.bottomMargin: -12 }
    TextField {
        id: account
        objectName: "accountField"
        Layout.fillWidth: true
        // The free-text hint is long: it is shown whole under the field.
        placeholderText: root.vm.withdrawFreeText ? "" : root.vm.accountPlaceholder
        enabled: !root.vm.withdrawSubmitting
        onTextEdited: root.vm.accountEdited()
        onAccepted: root.vm.confirmWithdraw(account.text)
    }
    Label {
        objectName: "accountHint"
        Layout.fillWidth: true
        Layout.topMargin: -12
        visible: root.vm.withdrawFreeText && root.vm.accountError.length === 0
        text: root.vm.accountPlaceholder
        wrapMode: Text.Wrap
        font: Theme.bodySmall
        color: Theme.colors.onSurfaceVariant
    }
    Label {
        objectName: "accountError"
        Layout.fillWidth: true
        Layout.topMargin: -12
        visible: root.vm.accountError.length > 0
        text: root.vm.accountError
        wrapMode: Text.Wrap
        font: Theme.bodySmall
        color: Theme.colors.error
    }
    ProgressBar {
        objectName: "withdrawProgress"
        Layout.fillWidth: true
        indeterminate: true
        visible: root.vm.withdrawSubmitting
    }

    actions: [
        Button {
            id: cancelButton
            objectName: "withdrawCancel"
            flat: true
            text: L10n.cancel
            enabled: !root.vm.withdrawSubmitting
            onClicked: root.vm.closeWithdrawDialog()
        },
        Button {
            id: confirmButton
            objectName: "withdrawConfirm"
            flat: true
            text: L10n.confirmWithdraw
            enabled: !root.vm.withdrawSubmitting
            onClicked: root.vm.confirmWithdraw(account.text)
        }
    ]
}
