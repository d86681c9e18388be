import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dravik.Widgets
import Dravik.Store

// "Select payment method": the method cards, or the hint when there are none.
ColumnLayout {
    id: root
    required property PaymentVM vm
    spacing: 8

    Label { text: L10n.selectPaymentMethod; font: Theme.titleMedium; color: Theme.colors.onSurface }
    Rectangle {
        objectName: "noMethodHint"
        visible: !root.vm.hasMethods
        Layout.fillWidth: true
        implicitHeight: 48
        radius: 8
        color: Theme.colors.errorContainer
        Label { anchors.centerIn: parent; text: L10n.noPaymentMethod; color: Theme.colors.onErrorContainer }
    }
    Repeater {
        model: root.vm.methods
        Rectangle {
            id: card
            required property var modelData
            objectName: "method_" + modelData.methodId
            Layout.fillWidth: true
            implicitHeight: row.implicitHeight + 24
            radius: 12
            color: modelData.selected ? Qt.alpha(Theme.colors.primary, 0.08) : Theme.colors.surface
            border.width: modelData.selected ? 2 : 1
            border.color: modelData.selected ? Theme.colors.primary : Theme.colors.outlineVariant
            RowLayout {
                id: row
                x: 12; y: 12
                width: parent.width - 24
                spacing: 12
                PaymentMethodIcon { size: 32; source: card.modelData.iconUrl }
                Column {
                    Layout.fillWidth: true
                    Label { text: card.modelData.name; textFormat: Text.PlainText; font.bold: true; color: Theme.colors.onSurface }
                    Label {
                        visible: card.modelData.feeLabel.length > 0
                        text: card.modelData.feeLabel
                        font: Theme.bodySmall
                        opacity: 0.7
                        color: Theme.colors.onSurface
                    }
                }
                Label { visible: card.modelData.selected; text: "\u2714"; color: Theme.colors.primary }
            }
            MouseArea { anchors.fill: parent; onClicked: root.vm.selectMethod(card.modelData.methodId) }
        }
    }
}
