import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dravik.Widgets
import Dravik.Store

// "Use coupon": the code input with its error, the Check button and the
// applied coupon's card.
ColumnLayout {
    id: root
    required property PlanDetailVM vm
    spacing: 8

    Label { text: L10n.useCoupon; font: Theme.titleMedium; color: Theme.colors.onSurface }
    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        TextField {
            id: input
            objectName: "couponInput"
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            placeholderText: L10n.couponCodeInput
            onTextChanged: root.vm.setCouponInput(input.text)
            onAccepted: if (root.vm.checkEnabled) root.vm.checkCoupon(input.text)
        }
        CommonButton {
            id: check
            objectName: "couponCheckButton"
            Layout.preferredHeight: 48
            Layout.alignment: Qt.AlignTop
            enabled: root.vm.checkEnabled
            text: root.vm.checkingCoupon ? "" : L10n.check
            onClicked: root.vm.checkCoupon(input.text)
            CommonBusyIndicator { objectName: "couponSpinner"; anchors.centerIn: parent; width: 20; height: 20; visible: root.vm.checkingCoupon; running: visible }
        }
    }
    Label {
        objectName: "couponError"
        Layout.fillWidth: true
        visible: root.vm.couponError.length > 0
        text: root.vm.couponError
        wrapMode: Text.Wrap
        font: Theme.bodySmall
        color: Theme.colors.error
    }
    Rectangle {
        objectName: "couponCard"
        Layout.fillWidth: true
        visible: root.vm.couponApplied
        implicitHeight: couponColumn.implicitHeight + 24
        radius: 10
        color: Theme.colors.tertiaryContainer
        RowLayout {
            x: 12; y: 12
            width: parent.width - 24
            spacing: 10
            SvgIcon { Layout.preferredWidth: 22; Layout.preferredHeight: 22; source: "qrc:/qt/qml/Dravik/Store/icons/receipt.svg"; color: Theme.colors.onTertiaryContainer }
            Column {
                id: couponColumn
                Layout.fillWidth: true
                spacing: 2
                Label { width: parent.width; text: root.vm.couponName; textFormat: Text.PlainText; font.bold: true; elide: Text.ElideRight; color: Theme.colors.onTertiaryContainer }
                Label { objectName: "couponSale"; width: parent.width; text: root.vm.couponSale; font: Theme.bodySmall; color: Theme.colors.onTertiaryContainer }
            }
        }
    }
}
