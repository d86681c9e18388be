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
    // A black scrim in both themes (the style's own dim colour washes the page out).
    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.38) }
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    visible: root.open
    onClosed: if (!root.answering && root.open) root.answered(-1)

    function answer(value) {
        root.answering = true
        root.answered(value)
        root.answering = false
    }

    padding: 0
    background: Rectangle { radius: 16; color: Theme.colors.surfaceContainerHigh }
    contentItem: ColumnLayout {
        spacing: 0
        // The warning header: the icon above the centred bold title.
        Rectangle {
            objectName: "cancelConfirmHeader"
            Layout.fillWidth: true
            implicitHeight: headerColumn.implicitHeight + 32
            radius: 16
            // Opaque, so that the square strip below adds no second tint.
            color: Qt.tint(Theme.colors.surfaceContainerHigh, Qt.alpha(root.warning, 0.15))
            Rectangle {
                // Squares the header's lower corners.
                anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                height: 16
                color: parent.color
            }
            ColumnLayout {
                id: headerColumn
                anchors.centerIn: parent
                width: parent.width - 40
                spacing: 8
                SvgIcon {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.preferredWidth: 24; Layout.preferredHeight: 24
                    source: "qrc:/qt/qml/Dravik/Store/icons/warning.svg"
                    color: root.warning
                }
                Label {
                    objectName: "cancelConfirmTitle"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: L10n.cancelOrderConfirm
                    font.pixelSize: Theme.titleMedium.pixelSize
                    font.bold: true
                    color: root.warning
                }
            }
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.margins: 20
            Layout.bottomMargin: 16
            implicitHeight: descRow.implicitHeight + 24
            radius: 8
            color: Qt.alpha(root.warning, 0.12)
            RowLayout {
                id: descRow
                x: 12; y: 12
                width: parent.width - 24
                spacing: 8
                SvgIcon {
                    Layout.alignment: Qt.AlignTop
                    Layout.preferredWidth: 18; Layout.preferredHeight: 18
                    source: "qrc:/qt/qml/Dravik/Store/icons/info.svg"
                    color: root.warning
                }
                Label { id: desc; Layout.fillWidth: true; wrapMode: Text.Wrap; text: L10n.cancelOrderDesc; color: Theme.colors.onSurface }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.bottomMargin: 20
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
