import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Dravik.Widgets
import Dravik.Store

// "Have you completed the payment?": paid, give up, or continue
// (PaymentWebViewModel.LeaveAction; a tap outside answers -1).
Popup {
    id: root
    property bool open: false
    property bool answering: false
    signal answered(int action)

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(360, parent ? parent.width - 40 : 360)
    modal: true
    // A black scrim in both themes (the style's own dim colour washes the page out).
    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.38) }
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    visible: root.open
    onClosed: if (!root.answering && root.open) root.answered(-1)
    padding: 24

    function answer(value) {
        root.answering = true
        root.answered(value)
        root.answering = false
    }

    background: Rectangle { radius: 16; color: Theme.colors.surfaceContainerHigh }
    contentItem: ColumnLayout {
        spacing: 12
        SvgIcon { Layout.alignment: Qt.AlignHCenter; Layout.preferredWidth: 48; Layout.preferredHeight: 48; source: "qrc:/qt/qml/Dravik/Store/icons/payment_card.svg"; color: Theme.colors.primary }
        Label { Layout.fillWidth: true; horizontalAlignment: Text.AlignHCenter; wrapMode: Text.Wrap; text: L10n.paymentConfirmTitle; font.pixelSize: Theme.titleLarge.pixelSize; font.bold: true; color: Theme.colors.onSurface }
        Label { Layout.fillWidth: true; horizontalAlignment: Text.AlignHCenter; wrapMode: Text.Wrap; text: L10n.paymentConfirmContent; color: Theme.colors.onSurfaceVariant }
        Button {
            id: paidButton
            objectName: "paidButton"
            Layout.fillWidth: true
            Layout.topMargin: 8
            text: L10n.paymentCompleted
            onClicked: root.answer(PaymentWebViewModel.Paid)
            background: Rectangle { implicitHeight: 44; radius: 22; color: Theme.colors.primary }
            contentItem: Label { text: paidButton.text; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter; font.bold: true; color: Theme.colors.onPrimary }
        }
        Button {
            id: leaveButton
            objectName: "giveUpButton"
            Layout.fillWidth: true
            text: L10n.cancelPayment
            onClicked: root.answer(PaymentWebViewModel.Leave)
            background: Rectangle { implicitHeight: 44; radius: 22; color: "transparent"; border.width: 1; border.color: Theme.colors.error }
            contentItem: Label { text: leaveButton.text; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter; color: Theme.colors.error }
        }
        Button {
            id: continueButton
            objectName: "continueButton"
            Layout.alignment: Qt.AlignHCenter
            flat: true
            text: L10n.continuePayment
            onClicked: root.answer(PaymentWebViewModel.Cancel)
            contentItem: Label { text: continueButton.text; horizontalAlignment: Text.AlignHCenter; color: Theme.colors.primary }
        }
    }
}
