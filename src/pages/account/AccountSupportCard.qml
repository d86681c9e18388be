import QtQuick
import Dravik.Widgets
import Dravik.Account

// The help-and-support card: its title and the entries the remote
// configuration switches on, in three groups, with the gift-card box.
Rectangle {
    id: root
    objectName: "accountSupportCard"
    property AccountVM vm

    implicitHeight: column.height + 4
    radius: 20
    color: Theme.colors.surfaceContainerLow
    border.width: 1
    border.color: Theme.alpha(Theme.colors.outlineVariant, 0.6)

    Column {
        id: column
        width: parent.width
        Item {
            width: parent.width
            height: 52
            Row {
                x: 18
                anchors.verticalCenter: parent.verticalCenter
                spacing: 10
                SvgIcon { width: 20; height: 20; anchors.verticalCenter: parent.verticalCenter; source: "qrc:/qt/qml/Dravik/Account/icons/settings.svg"; color: Theme.colors.primary }
                Text { anchors.verticalCenter: parent.verticalCenter; text: L10n.helpAndSupport; font: Theme.titleSmall; color: Theme.colors.onSurface }
            }
        }
        Rectangle { width: parent.width; height: 1; color: Theme.alpha(Theme.colors.outlineVariant, 0.6) }
        Repeater {
            model: root.vm ? root.vm.entryRows : []
            delegate: Column {
                id: entry
                required property var modelData
                width: column.width
                Rectangle {
                    visible: entry.modelData.groupStart || entry.modelData.divider
                    x: entry.modelData.groupStart ? 0 : 52
                    width: parent.width - x
                    height: 1
                    color: Theme.alpha(Theme.colors.outlineVariant, entry.modelData.groupStart ? 0.6 : 0.35)
                }
                SupportEntryRow {
                    objectName: "entry_" + entry.modelData.key
                    visible: entry.modelData.key !== "gift_card"
                    width: parent.width
                    icon: entry.modelData.icon
                    label: entry.modelData.label
                    readonly property var badge: root.vm.entryBadges[entry.modelData.key] || ({})
                    pill: badge.pill || ""
                    dot: badge.dot || false
                    trailing: entry.modelData.key === "invite" ? root.vm.commissionText : ""
                    onActivated: root.vm.openEntry(entry.modelData.key, root)
                }
                Loader {
                    active: entry.modelData.key === "gift_card"
                    visible: active
                    width: parent.width
                    sourceComponent: Item {
                        width: entry.width
                        implicitHeight: box.height + 16
                        ProfileGiftCardRedeem {
                            id: box
                            objectName: "gift_card_manager"
                            x: 12
                            y: 8
                            width: parent.width - 24
                            onRedeemSuccess: root.vm.giftCardRedeemed()
                        }
                    }
                }
            }
        }
    }
}
