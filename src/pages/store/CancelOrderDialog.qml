import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Dravik.Widgets
import Dravik.Store

// "Confirm to cancel order?": Return answers 0, Continue cancel 1, a tap outside -1.
Popup {
    id: root
    property bool open: false
    signal answered(int answer)
    property bool answering: false
    property color warning

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(360, parent ? parent.width - 40 : 360)
    height: Math.min(implicitHeight, 400)
    modal: true
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    visible: root.open
    onClosed: if (!root.answering && root.open) root.answered(-1)

    function answer(value) {
        root.answering = true
        root.answered(value)
        root.answering = false
    }

    background: Rectangle { radius: 16; color: Theme.colors.surfaceContainerHigh }
    contentItem: ColumnLayout {
        spacing: 12
        Label { text: "\u26A0  " + L10n.cancelOrderConfirm; font: Theme.titleMedium; color: root.warning; Layout.fillWidth: true; wrapMode: Text.Wrap }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: desc.implicitHeight + 24
            radius: 8
            color: Qt.alpha(root.warning, 0.12)
            Label { id: desc; x: 12; y: 12; width: parent.width - 24; wrapMode: Text.Wrap; text: L10n.cancelOrderDesc; color: Theme.colors.onSurface }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            Button {
                id: returnButton
                objectName: "returnButton"
                Layout.fillWidth: true
                text: L10n.confirmReturn
                onClicked: root.answer(0)
                background: Rectangle { radius: 20; color: "transparent"; border.width: 1; border.color: root.warning }
                contentItem: Label { text: returnButton.text; horizontalAlignment: Text.AlignHCenter; color: root.warning }
            }
            Button {
                id: continueButton
                objectName: "continueCancelButton"
                Layout.fillWidth: true
                text: L10n.continueCancel
                onClicked: root.answer(1)
                background: Rectangle { radius: 20; color: root.warning }
                contentItem: Label { text: continueButton.text; horizontalAlignment: Text.AlignHCenter; color: Theme.colors.onPrimary; font.bold: true }
            }
        }
    }
}
