import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dravik.Widgets

// The modal frame of the invite page's dialogs: opens and closes with
// `shown`, reports a close it made itself (tap outside, Escape) through
// dismissed(); while `locked` nothing outside closes it.
Popup {
    id: root
    property bool shown: false
    property bool locked: false
    property string title
    default property alias body: content.data
    property alias actions: actionRow.data
    signal dismissed()

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(360, parent ? parent.width - 40 : 360)
    modal: true
    padding: 24
    closePolicy: root.locked ? Popup.NoAutoClose : (Popup.CloseOnPressOutside | Popup.CloseOnEscape)
    onShownChanged: root.shown ? root.open() : root.close()
    Component.onCompleted: if (root.shown) root.open()
    onClosed: if (root.shown) root.dismissed()

    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.38) }
    background: Rectangle { radius: Theme.dialogRadius; color: Theme.colors.surfaceContainerHigh }
    contentItem: ColumnLayout {
        spacing: 16
        Label {
            Layout.fillWidth: true
            text: root.title
            wrapMode: Text.Wrap
            font: Theme.titleLarge
            color: Theme.colors.onSurface
        }
        ColumnLayout {
            id: content
            Layout.fillWidth: true
            spacing: 16
        }
        RowLayout {
            id: actionRow
            Layout.alignment: Qt.AlignRight
            Layout.topMargin: 8
            spacing: 8
        }
    }
}
