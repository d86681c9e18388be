import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Account

// The user card: a header in the accent colour (e-mail with its eye, plan,
// expiry), the wallet strip with the top-up, the traffic used against the
// allowance, devices, the next reset and the purchase actions.
Rectangle {
    id: root
    objectName: "accountUserCard"
    property AccountVM vm
    readonly property var card: vm ? vm.card : ({})
    readonly property color accent: card.renewalDue ? Theme.colors.error : Theme.colors.primary
    readonly property color levelColor: card.level === "error" ? Theme.colors.error
                                        : card.level === "orange" ? vm.warningOrange : Theme.colors.primary

    implicitHeight: body.height
    radius: 28
    color: Theme.colors.surfaceContainerLow
    border.width: 1
    border.color: Theme.alpha(Theme.colors.outlineVariant, 0.6)

    Column {
        id: body
        width: parent.width

        // ---- header ----
        Item {
            width: parent.width
            height: 92
            clip: true
            Rectangle {
                width: parent.width
                height: parent.height + root.radius
                radius: root.radius
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    // The dark theme's accents are pale: darkened so the white text reads.
                    GradientStop { position: 0; color: Theme.dark ? Qt.darker(root.accent, 2.0) : root.accent }
                    GradientStop { position: 1; color: Theme.dark ? Qt.darker(root.accent, 2.8) : Qt.darker(root.accent, 1.25) }
                }
            }
            Rectangle {
                id: avatar
                x: 18
                anchors.verticalCenter: parent.verticalCenter
                width: 40; height: 40; radius: 20
                color: Theme.alpha("white", 0.22)
                Text {
                    anchors.centerIn: parent
                    text: root.card.avatarLetter || "?"
                    font: Theme.titleMedium
                    color: "white"
                }
            }
            Column {
                anchors.left: avatar.right
                anchors.leftMargin: 12
                anchors.right: expiry.left
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                Row {
                    width: parent.width
                    spacing: 2
                    Text {
                        objectName: "accountEmail"
                        width: Math.max(0, Math.min(implicitWidth, parent.width - eye.width - 2))
                        anchors.verticalCenter: parent.verticalCenter
                        text: root.vm ? root.vm.emailText : ""
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font: Theme.titleSmall
                        color: "white"
                    }
                    ToolButton {
                        id: eye
                        objectName: "accountEmailEye"
                        width: 30; height: 30
                        anchors.verticalCenter: parent.verticalCenter
                        icon.source: root.vm && root.vm.showFullEmail ? "qrc:/qt/qml/Dravik/Account/icons/visibility.svg"
                                                                      : "qrc:/qt/qml/Dravik/Account/icons/visibility_off.svg"
                        icon.color: "white"
                        icon.width: 16; icon.height: 16
                        onClicked: root.vm.toggleEmail()
                    }
                }
                // The plan chip: as wide as its name, at most the column; a
                // longer name is cut with an ellipsis inside the chip.
                Rectangle {
                    id: planChip
                    objectName: "accountPlanChip"
                    width: Math.min(planName.x + planName.implicitWidth + 8, parent.width)
                    height: 22
                    radius: 11
                    color: Theme.alpha("white", 0.2)
                    SvgIcon {
                        id: planIcon
                        x: 8
                        width: 12; height: 12
                        anchors.verticalCenter: parent.verticalCenter
                        source: "qrc:/qt/qml/Dravik/Account/icons/verified.svg"
                        color: "white"
                    }
                    Text {
                        id: planName
                        objectName: "accountPlanName"
                        x: planIcon.x + planIcon.width + 4
                        width: Math.max(0, parent.width - x - 8)
                        anchors.verticalCenter: parent.verticalCenter
                        text: root.card.planName || ""
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font: Theme.labelSmall
                        color: "white"
                    }
                }
            }
            Column {
                id: expiry
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                Text {
                    anchors.right: parent.right
                    text: L10n.expirationTime
                    font: Theme.labelSmall
                    color: Theme.alpha("white", 0.85)
                }
                Rectangle {
                    anchors.right: parent.right
                    width: expiryText.implicitWidth + 16
                    height: 22
                    radius: 11
                    color: Theme.alpha("white", 0.22)
                    Text {
                        id: expiryText
                        objectName: "accountExpiry"
                        anchors.centerIn: parent
                        text: root.card.expiryText || ""
                        font: Theme.labelMedium
                        color: "white"
                    }
                }
            }
        }

        // ---- wallet strip ----
        Rectangle {
            width: parent.width
            height: 60
            color: "transparent"
            Rectangle { width: parent.width; height: 1; color: Theme.alpha(Theme.colors.outlineVariant, 0.6) }
            Rectangle { width: parent.width; height: 1; anchors.bottom: parent.bottom; color: Theme.alpha(Theme.colors.outlineVariant, 0.6) }
            SvgIcon {
                id: walletIcon
                x: 18
                anchors.verticalCenter: parent.verticalCenter
                width: 22; height: 22
                source: "qrc:/qt/qml/Dravik/Account/icons/wallet.svg"
                color: Theme.colors.primary
            }
            Column {
                anchors.left: walletIcon.right
                anchors.leftMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                Text { text: L10n.balance; font: Theme.labelSmall; color: Theme.colors.onSurfaceVariant }
                Text {
                    objectName: "accountBalance"
                    text: root.vm ? root.vm.balanceText : ""
                    font.pixelSize: 16
                    font.bold: true
                    color: Theme.colors.primary
                }
            }
            AccountFilledButton {
                objectName: "accountTopUp"
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                implicitHeight: 32
                radius: 16
                leftPadding: 14
                rightPadding: 14
                text: L10n.balanceRecharge
                fill: Theme.colors.secondaryContainer
                ink: Theme.colors.onSecondaryContainer
                onClicked: root.vm.openTopUp(root)
            }
        }

        // ---- usage ----
        Column {
            x: 18
            width: parent.width - 36
            topPadding: 14
            bottomPadding: 14
            spacing: 10
            Item {
                width: parent.width
                height: 22
                Row {
                    spacing: 8
                    anchors.verticalCenter: parent.verticalCenter
                    SvgIcon { width: 18; height: 18; source: "qrc:/qt/qml/Dravik/Account/icons/data_usage.svg"; color: Theme.colors.onSurfaceVariant }
                    Text { text: L10n.alreadyTraffic; font: Theme.bodyMedium; color: Theme.colors.onSurfaceVariant }
                }
                Text {
                    objectName: "accountTraffic"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.card.trafficText || ""
                    font: Theme.labelLarge
                    color: Theme.readableOn(root.levelColor, root.color)
                }
            }
            // The bar, and its percentage beside it on the card's own colour:
            // over the bar the label would cross the fill's edge and lose
            // its contrast on one side.
            Item {
                width: parent.width
                height: Math.max(13, percent.implicitHeight)
                Rectangle {
                    objectName: "accountUsageTrack"
                    anchors.left: parent.left
                    anchors.right: percent.left
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    height: 13
                    radius: 6.5
                    color: Theme.alpha(root.levelColor, 0.15)
                    Rectangle {
                        width: parent.width * Math.max(0, Math.min(1, root.card.usageRatio || 0))
                        height: parent.height
                        radius: parent.radius
                        color: root.levelColor
                    }
                }
                Text {
                    id: percent
                    objectName: "accountPercent"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.card.percentText || ""
                    font: Theme.labelMedium
                    color: Theme.readableOn(root.levelColor, root.color)
                }
            }
            Rectangle { width: parent.width; height: 1; visible: root.card.showDevices || false; color: Theme.alpha(Theme.colors.outlineVariant, 0.5) }
            Item {
                objectName: "accountDevicesRow"
                width: parent.width
                height: 22
                visible: root.card.showDevices || false
                Row {
                    spacing: 8
                    anchors.verticalCenter: parent.verticalCenter
                    SvgIcon { width: 18; height: 18; source: "qrc:/qt/qml/Dravik/Account/icons/devices.svg"; color: Theme.colors.onSurfaceVariant }
                    Text { text: L10n.Onlinedevices; font: Theme.bodyMedium; color: Theme.colors.onSurfaceVariant }
                }
                Text {
                    objectName: "accountDevices"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.card.devicesText || ""
                    font: Theme.labelLarge
                    color: Theme.colors.onSurface
                }
            }
            Row {
                objectName: "accountResetRow"
                visible: root.card.showResetRow || false
                spacing: 6
                SvgIcon { width: 14; height: 14; anchors.verticalCenter: parent.verticalCenter; source: "qrc:/qt/qml/Dravik/Account/icons/schedule.svg"; color: Theme.colors.onSurfaceVariant }
                Text { text: root.card.resetRowText || ""; font: Theme.bodySmall; color: Theme.colors.onSurfaceVariant }
            }

            // ---- actions ----
            AccountFilledButton {
                id: buy
                objectName: "accountBuyPlan"
                width: parent.width
                visible: root.card.action === "buy"
                text: L10n.buyPlan
                iconSource: "qrc:/qt/qml/Dravik/Account/icons/cart.svg"
                scale: down ? 0.95 : 1
                Behavior on scale { NumberAnimation { duration: Theme.duration(150); easing.type: Easing.InOutQuad } }
                onClicked: root.vm.buyPlan()
            }
            AccountFilledButton {
                objectName: "accountRenew"
                width: parent.width
                visible: root.card.action === "renew"
                text: root.card.renewText || ""
                outlined: true
                fill: Theme.colors.errorContainer
                ink: Theme.colors.onErrorContainer
                iconSource: "qrc:/qt/qml/Dravik/Account/icons/autorenew.svg"
                onClicked: root.vm.renew(root)
            }
            AccountFilledButton {
                objectName: "accountResetTraffic"
                width: parent.width
                visible: root.card.showReset || false
                text: L10n.resetTraffic
                outlined: true
                fill: "transparent"
                ink: Theme.colors.primary
                iconSource: "qrc:/qt/qml/Dravik/Account/icons/refresh.svg"
                onClicked: root.vm.resetTraffic(root)
            }
        }
    }
}
