import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Account

// The balance top-up: the balance card, the amount and the payment method,
// and the submit bar with the amount, fee and amount to pay.
Item {
    id: root
    objectName: "balanceRechargePage"
    property TopUpVM vm: null

    Component.onCompleted: if (root.vm) root.vm.start()

    CommonBusyIndicator {
        objectName: "topUpLoading"
        anchors.centerIn: parent
        visible: root.vm !== null && root.vm.loading
        running: visible
    }

    Column {
        objectName: "topUpError"
        anchors.centerIn: parent
        width: parent.width - 48
        spacing: 12
        visible: root.vm !== null && !root.vm.loading && root.vm.errorMessage.length > 0
        SvgIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 48; height: 48
            source: "qrc:/qt/qml/Dravik/Account/icons/info.svg"
            color: Theme.colors.error
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: root.vm ? root.vm.errorMessage : ""
            font: Theme.bodyLarge
            color: Theme.colors.error
        }
        AccountFilledButton {
            objectName: "topUpRetry"
            anchors.horizontalCenter: parent.horizontalCenter
            text: L10n.retry
            iconSource: "qrc:/qt/qml/Dravik/Account/icons/refresh.svg"
            onClicked: root.vm.retry()
        }
    }

    Item {
        objectName: "topUpContent"
        anchors.fill: parent
        visible: root.vm !== null && !root.vm.loading && root.vm.errorMessage.length === 0

        Flickable {
            ScrollBar.vertical: CommonScrollBar {}
            id: scroll
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: bar.top
            contentWidth: width
            contentHeight: form.height + 32
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            Column {
                id: form
                x: 16
                y: 12
                width: scroll.width - 32
                spacing: 18

                // ---- balance card ----
                Rectangle {
                    id: hero
                    // The dark theme's accents are pale: darkened so the white text reads.
                    readonly property color accent: Theme.dark ? Qt.darker(Theme.colors.primary, 2.2) : Theme.colors.primary
                    width: parent.width
                    height: Math.max(150, heroColumn.height + 36)
                    radius: 22
                    clip: true
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: Qt.tint(hero.accent, Theme.alpha(Theme.dark ? Qt.darker(Theme.colors.tertiary, 2.2) : Theme.colors.tertiary, 0.4)) }
                        GradientStop { position: 1; color: Theme.alpha(hero.accent, 0.8) }
                    }
                    Rectangle { width: 88; height: 88; radius: 44; x: parent.width - 60; y: -30; color: Theme.alpha("white", 0.14) }
                    Rectangle { width: 110; height: 110; radius: 55; x: -40; y: parent.height - 60; color: Theme.alpha("white", 0.10) }
                    // The bubbles stay inside the rounded corners (a clip is
                    // rectangular): the page's colour outside them.
                    Rectangle {
                        anchors.fill: parent
                        anchors.margins: -8
                        radius: hero.radius + 8
                        color: "transparent"
                        border.width: 8
                        border.color: Theme.colors.surface
                    }
                    Column {
                        id: heroColumn
                        x: 20
                        y: 18
                        width: parent.width - 40
                        Row {
                            spacing: 10
                            Rectangle {
                                width: 42; height: 42; radius: 21
                                color: Theme.alpha("white", 0.2)
                                SvgIcon { anchors.centerIn: parent; width: 22; height: 22; source: "qrc:/qt/qml/Dravik/Account/icons/wallet.svg"; color: "white" }
                            }
                            Text { anchors.verticalCenter: parent.verticalCenter; text: L10n.balance; font: Theme.titleSmall; color: "white" }
                        }
                        Item { width: 1; height: 12 }
                        Text {
                            objectName: "topUpBalance"
                            text: root.vm ? root.vm.balanceText : ""
                            font.pixelSize: 30
                            font.weight: Font.ExtraBold
                            color: "white"
                        }
                        Item { width: 1; height: 6 }
                        Text {
                            width: parent.width
                            wrapMode: Text.Wrap
                            text: L10n.rechargeDescription
                            font: Theme.bodySmall
                            color: Theme.alpha("white", 0.9)
                        }
                    }
                }

                // ---- form ----
                Rectangle {
                    width: parent.width
                    height: formColumn.height + 32
                    radius: 22
                    color: Theme.colors.surfaceContainerLow
                    border.width: 1
                    border.color: Theme.alpha(Theme.colors.outlineVariant, 0.6)
                    Column {
                        id: formColumn
                        x: 16
                        y: 16
                        width: parent.width - 32
                        spacing: 12
                        Row {
                            spacing: 8
                            SvgIcon { width: 18; height: 18; anchors.verticalCenter: parent.verticalCenter; source: "qrc:/qt/qml/Dravik/Account/icons/payments.svg"; color: Theme.colors.primary }
                            Text { text: L10n.rechargeAmount; font.bold: true; font.pixelSize: 14; color: Theme.colors.onSurface }
                        }
                        Rectangle {
                            width: parent.width
                            height: 56
                            radius: 16
                            color: Theme.colors.surface
                            border.width: amount.activeFocus ? 1.5 : 1
                            border.color: amount.activeFocus ? Theme.alpha(Theme.colors.primary, 0.65) : Theme.colors.outlineVariant
                            Behavior on border.color { ColorAnimation { duration: Theme.duration(180) } }
                            Text {
                                id: symbol
                                x: 16
                                // On the typed amount's line.
                                anchors.baseline: amount.baseline
                                text: root.vm ? root.vm.symbol : ""
                                font.pixelSize: 22
                                font.bold: true
                                color: Theme.colors.primary
                            }
                            TextField {
                                id: amount
                                objectName: "topUpAmount"
                                anchors.left: symbol.right
                                anchors.leftMargin: 6
                                anchors.right: parent.right
                                anchors.rightMargin: 12
                                anchors.verticalCenter: parent.verticalCenter
                                placeholderText: L10n.enterRechargeAmount
                                inputMethodHints: Qt.ImhFormattedNumbersOnly
                                background: null
                                font.pixelSize: 18
                                onTextEdited: {
                                    root.vm.amountText = text
                                    if (text !== root.vm.amountText)
                                        text = root.vm.amountText
                                }
                            }
                        }
                        Text {
                            text: root.vm ? root.vm.minAmountText : ""
                            font: Theme.bodySmall
                            color: Theme.colors.onSurfaceVariant
                        }
                        Rectangle { width: parent.width; height: 1; color: Theme.alpha(Theme.colors.outlineVariant, 0.6) }
                        Row {
                            spacing: 8
                            SvgIcon { width: 18; height: 18; anchors.verticalCenter: parent.verticalCenter; source: "qrc:/qt/qml/Dravik/Account/icons/payment_card.svg"; color: Theme.colors.primary }
                            Text { text: L10n.selectPaymentMethod; font.bold: true; font.pixelSize: 14; color: Theme.colors.onSurface }
                        }
                        Rectangle {
                            objectName: "topUpNoMethods"
                            visible: root.vm !== null && root.vm.methods.length === 0
                            width: parent.width
                            height: 48
                            radius: 12
                            color: Theme.alpha(Theme.colors.errorContainer, 0.5)
                            Row {
                                x: 12
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 8
                                SvgIcon { width: 18; height: 18; anchors.verticalCenter: parent.verticalCenter; source: "qrc:/qt/qml/Dravik/Account/icons/info.svg"; color: Theme.colors.error }
                                Text { anchors.verticalCenter: parent.verticalCenter; text: L10n.noPaymentMethod; font: Theme.bodyMedium; color: Theme.colors.error }
                            }
                        }
                        Repeater {
                            model: root.vm ? root.vm.methods : []
                            delegate: Rectangle {
                                id: tile
                                required property var modelData
                                objectName: "topUpMethod_" + modelData.id
                                width: formColumn.width
                                height: 60
                                radius: 14
                                color: modelData.selected ? Theme.alpha(Theme.colors.primaryContainer, 0.42) : Theme.alpha(Theme.colors.surfaceContainerHighest, 0.32)
                                border.width: modelData.selected ? 1.5 : 1
                                border.color: modelData.selected ? Theme.colors.primary : Theme.alpha(Theme.colors.outlineVariant, 0.32)
                                Behavior on color { ColorAnimation { duration: Theme.duration(180) } }
                                Rectangle {
                                    id: methodIcon
                                    x: 12
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: 36; height: 36; radius: 10
                                    color: Theme.alpha(Theme.colors.primaryContainer, 0.45)
                                    SvgIcon { anchors.centerIn: parent; visible: logo.status !== Image.Ready; width: 20; height: 20; source: "qrc:/qt/qml/Dravik/Account/icons/payment_card.svg"; color: Theme.colors.primary }
                                    Image { id: logo; anchors.fill: parent; source: tile.modelData.iconUrl; fillMode: Image.PreserveAspectFit; visible: status === Image.Ready }
                                }
                                Column {
                                    anchors.left: methodIcon.right
                                    anchors.leftMargin: 12
                                    anchors.right: check.left
                                    anchors.rightMargin: 8
                                    anchors.verticalCenter: parent.verticalCenter
                                    Text { width: parent.width; elide: Text.ElideRight; text: tile.modelData.name; font.bold: true; font.pixelSize: 15; color: Theme.colors.onSurface }
                                    Text { width: parent.width; elide: Text.ElideRight; visible: tile.modelData.feeLabel.length > 0; text: tile.modelData.feeLabel; font: Theme.bodySmall; color: Theme.colors.onSurfaceVariant }
                                }
                                SvgIcon {
                                    id: check
                                    anchors.right: parent.right
                                    anchors.rightMargin: 14
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: 22; height: 22
                                    source: tile.modelData.selected ? "qrc:/qt/qml/Dravik/Account/icons/check_circle.svg" : "qrc:/qt/qml/Dravik/Account/icons/radio_unchecked.svg"
                                    color: tile.modelData.selected ? Theme.colors.primary : Theme.colors.outlineVariant
                                }
                                MouseArea {
                                    objectName: "methodTap"
                                    anchors.fill: parent
                                    cursorShape: Qt.PointingHandCursor
                                    onClicked: root.vm.selectMethod(tile.modelData.id)
                                }
                            }
                        }
                    }
                }
            }
        }

        // ---- submit bar ----
        Rectangle {
            id: bar
            objectName: "topUpSubmitBar"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: barColumn.height + 24
            color: Theme.colors.surface
            Rectangle { width: parent.width; height: 1; color: Theme.alpha(Theme.colors.outlineVariant, 0.5) }
            Column {
                id: barColumn
                x: 16
                y: 12
                width: parent.width - 32
                spacing: 4
                Repeater {
                    model: root.vm ? root.vm.summaryRows : []
                    delegate: Item {
                        required property var modelData
                        width: barColumn.width
                        height: 22
                        Text { anchors.verticalCenter: parent.verticalCenter; text: modelData.label; font: Theme.bodyMedium; color: Theme.colors.onSurfaceVariant }
                        Text {
                            objectName: "summaryValue" + modelData.tier
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            text: modelData.value
                            font.bold: true
                            font.weight: modelData.tier === 2 ? Font.ExtraBold : Font.Bold
                            font.pixelSize: 15
                            color: modelData.tier === 2 ? Theme.colors.primary : modelData.tier === 1 ? Theme.colors.onSurfaceVariant : Theme.colors.onSurface
                        }
                    }
                }
                Item { width: 1; height: root.vm && root.vm.summaryShown ? 6 : 0 }
                AccountFilledButton {
                    objectName: "topUpSubmit"
                    width: parent.width
                    implicitHeight: 52
                    radius: 14
                    text: root.vm && !root.vm.submitting ? root.vm.buttonText : ""
                    busy: root.vm !== null && root.vm.submitting
                    enabled: root.vm !== null && root.vm.canSubmit
                    onClicked: root.vm.submitFrom(root)
                }
            }
        }
    }
}
