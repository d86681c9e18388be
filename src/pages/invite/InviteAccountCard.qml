import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dravik.Widgets
import Dravik.Invite

// "Account info": balance and commission balance, then Transfer and Withdraw.
Rectangle {
    id: root
    objectName: "inviteAccountCard"
    required property InviteVM vm
    implicitHeight: body.implicitHeight + 32
    radius: 12
    color: Theme.colors.surfaceContainerLow
    border.width: 1
    border.color: Theme.colors.outlineVariant

    ColumnLayout {
        id: body
        x: 16
        y: 16
        width: parent.width - 32
        spacing: 12
        InviteCardTitle { iconName: "wallet"; text: L10n.accountInfo }
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            InviteValueBox {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                label: L10n.balance
                value: root.vm.balanceText
                accent: Theme.colors.primary
            }
            InviteValueBox {
                objectName: "commissionBalanceBox"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                label: L10n.commissionBalance
                value: root.vm.commissionBalanceText
                accent: Theme.colors.secondary
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            InviteButton {
                objectName: "transferButton"
                visible: root.vm.transferOffered
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                outlined: true
                faintOutline: !root.vm.actionsEnabled
                iconName: "swap"
                text: L10n.transfer
                busy: root.vm.transferring
                enabled: root.vm.actionsEnabled && !root.vm.transferring
                onClicked: root.vm.transfer()
            }
            InviteButton {
                objectName: "withdrawButton"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                iconName: "bank"
                text: L10n.withdraw
                busy: root.vm.withdrawing
                enabled: root.vm.actionsEnabled && !root.vm.withdrawing
                onClicked: root.vm.withdraw()
            }
        }
    }
}
