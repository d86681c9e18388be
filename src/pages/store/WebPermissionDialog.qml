import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dravik.Widgets

// A page's request for a device: nothing is granted without "Allow"; a tap
// outside denies.
Popup {
    id: root
    property bool open: false
    property string origin: ""
    property string feature: ""
    property bool answering: false
    signal answered(bool granted)

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(360, parent ? parent.width - 40 : 360)
    modal: true
    // A black scrim in both themes (the style's own dim colour washes the page out).
    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.38) }
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    visible: root.open
    onClosed: if (!root.answering && root.open) root.answered(false)
    padding: 24

    function answer(value) {
        root.answering = true
        root.answered(value)
        root.answering = false
    }

    background: Rectangle { radius: 16; color: Theme.colors.surfaceContainerHigh }
    contentItem: ColumnLayout {
        spacing: 8
        Label { Layout.fillWidth: true; wrapMode: Text.Wrap; text: L10n.webPermissionTitle; font: Theme.titleMedium; color: Theme.colors.onSurface }
        Label { Layout.fillWidth: true; wrapMode: Text.WrapAnywhere; text: root.origin; color: Theme.colors.onSurfaceVariant; font: Theme.bodySmall }
        Label { objectName: "permissionFeature"; Layout.fillWidth: true; wrapMode: Text.Wrap; text: root.feature; color: Theme.colors.onSurface; font.bold: true }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 8
            spacing: 12
            Button { objectName: "denyButton"; Layout.fillWidth: true; flat: true; text: L10n.webPermissionDeny; onClicked: root.answer(false) }
            StoreFilledButton { objectName: "allowButton"; Layout.fillWidth: true; text: L10n.webPermissionAllow; onClicked: root.answer(true) }
        }
    }
}
