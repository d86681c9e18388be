import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dravik.Widgets
import Dravik.Store

// "Change plan confirmation": Confirm change plan answers 1, Cancel 0, a tap outside -1.
Popup {
    id: root
    property bool open: false
    property string text: ""
    property color warning
    property bool answering: false
    signal answered(int answer)

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(380, parent ? parent.width - 40 : 380)
    height: Math.min(implicitHeight, 480)
    modal: true
    // A black scrim in both themes (the style's own dim colour washes the page out).
    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.38) }
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    visible: root.open
    onClosed: if (!root.answering && root.open) root.answered(-1)
    padding: 0

    function answer(value) {
        root.answering = true
        root.answered(value)
        root.answering = false
    }

    background: Rectangle { radius: 16; color: Theme.colors.surfaceContainerHigh; clip: true }
    contentItem: ColumnLayout {
        spacing: 0
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: header.implicitHeight + 32
            radius: 16
            color: root.warning
            // Square lower corners under the rounded dialog top.
            Rectangle { anchors.left: parent.left; anchors.right: parent.right; anchors.bottom: parent.bottom; height: 16; color: root.warning }
            RowLayout {
                id: header
                anchors.centerIn: parent
                width: parent.width - 40
                spacing: 10
                SvgIcon { Layout.preferredWidth: 24; Layout.preferredHeight: 24; source: "qrc:/qt/qml/Dravik/Store/icons/warning.svg"; color: Theme.colors.onPrimary }
                Label { Layout.fillWidth: true; wrapMode: Text.Wrap; text: L10n.changePlanConfirmTitle; font.pixelSize: Theme.titleMedium.pixelSize; font.bold: true; color: Theme.colors.onPrimary }
            }
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.margins: 20
            implicitHeight: notice.implicitHeight + 24
            radius: 10
            color: Qt.alpha(root.warning, 0.12)
            border.width: 1
            border.color: Qt.alpha(root.warning, 0.4)
            Label { id: notice; objectName: "changePlanText"; x: 12; y: 12; width: parent.width - 24; wrapMode: Text.Wrap; text: root.text; color: Theme.colors.onSurface }
        }
        Button {
            id: confirmButton
            objectName: "confirmChangePlanButton"
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            text: L10n.confirmChangePlan
            onClicked: root.answer(1)
            background: Rectangle { implicitHeight: 44; radius: 22; color: root.warning }
            contentItem: Label { text: confirmButton.text; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter; font.bold: true; color: Theme.colors.onPrimary }
        }
        Button {
            id: cancelButton
            objectName: "cancelChangePlanButton"
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.bottomMargin: 12
            flat: true
            text: L10n.cancel
            onClicked: root.answer(0)
            contentItem: Label { text: cancelButton.text; horizontalAlignment: Text.AlignHCenter; color: Theme.colors.onSurfaceVariant }
        }
    }
}
