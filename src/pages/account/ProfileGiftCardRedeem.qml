import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Account

// The gift-card box: a header that opens and closes it, the code input with
// its clear button and the Redeem button with its spinner.
Rectangle {
    id: root
    property GiftCardRedeemVM vm: ownVm
    signal redeemSuccess()

    GiftCardRedeemVM { id: ownVm }
    Component.onDestruction: if (root.vm === ownVm) ownVm.detach()
    Connections {
        target: root.vm
        function onRedeemSucceeded() { root.redeemSuccess() }
    }

    implicitHeight: content.height
    radius: 12
    color: Theme.alpha(Theme.colors.surfaceContainer, 0.6)
    border.width: 1
    border.color: Theme.alpha(Theme.colors.outline, 0.2)

    Column {
        id: content
        width: parent.width
        Item {
            width: parent.width
            height: 48
            Row {
                x: 14
                anchors.verticalCenter: parent.verticalCenter
                spacing: 12
                SvgIcon { width: 20; height: 20; anchors.verticalCenter: parent.verticalCenter; source: "qrc:/qt/qml/Dravik/Account/icons/redeem.svg"; color: Theme.colors.onSurfaceVariant }
                Text { anchors.verticalCenter: parent.verticalCenter; text: L10n.redeemGiftCard; font: Theme.titleSmall; color: Theme.colors.onSurfaceVariant }
            }
            SvgIcon {
                anchors.right: parent.right
                anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                width: 20; height: 20
                opacity: 0.5
                source: root.vm.expanded ? "qrc:/qt/qml/Dravik/Account/icons/expand_less.svg" : "qrc:/qt/qml/Dravik/Account/icons/expand_more.svg"
                color: Theme.colors.onSurfaceVariant
            }
            TvInkTarget {
                objectName: "giftCardHeader"
                anchors.fill: parent
                radius: 12
                onTapped: root.vm.expanded = !root.vm.expanded
            }
        }
        Column {
            objectName: "giftCardBody"
            visible: root.vm.expanded
            x: 16
            width: parent.width - 32
            topPadding: 8
            bottomPadding: 12
            spacing: 12
            TextField {
                id: input
                objectName: "giftCardInput"
                width: parent.width
                placeholderText: L10n.pleaseInputGiftCardCode
                text: root.vm.code
                onTextEdited: root.vm.code = text
                leftPadding: 12
                rightPadding: clear.visible ? 40 : 12
                background: Rectangle {
                    radius: 8
                    color: Theme.colors.surface
                    border.width: input.activeFocus ? 2 : 1
                    border.color: input.activeFocus ? Theme.colors.primary : Theme.alpha(Theme.colors.outline, 0.3)
                }
                ToolButton {
                    id: clear
                    objectName: "giftCardClear"
                    visible: input.text.length > 0
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    icon.source: "qrc:/qt/qml/Dravik/Account/icons/close.svg"
                    icon.width: 18; icon.height: 18
                    icon.color: Theme.colors.onSurfaceVariant
                    onClicked: root.vm.code = ""
                }
            }
            AccountFilledButton {
                objectName: "giftCardRedeem"
                width: parent.width
                radius: 8
                text: L10n.redeem
                busy: root.vm.redeeming
                enabled: !root.vm.redeeming
                iconSource: "qrc:/qt/qml/Dravik/Account/icons/redeem.svg"
                onClicked: root.vm.redeem()
            }
        }
    }
}
