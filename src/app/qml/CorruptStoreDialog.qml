import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// Asked when the preference store cannot be opened: clear it, or leave it.
ApplicationWindow {
    id: root
    signal answered(bool confirmed)
    property string titleText: "tip"
    property string messageText: "The cache is corrupt. Do you want to clear it?"
    width: 420
    height: 200
    visible: true
    title: titleText

    Dialog {
        objectName: "corruptStoreDialog"
        anchors.centerIn: parent
        visible: true
        modal: true
        closePolicy: Popup.NoAutoClose
        title: root.titleText
        // Drawn by every renderer (the style's card needs an effect the
        // software back end leaves out); the window is the dialog's only
        // content, so no shadow.
        background: Rectangle {
            color: Material.dialogColor
            radius: 2
            border.width: 1
            border.color: Material.dividerColor
        }
        Label { text: root.messageText; wrapMode: Text.Wrap }
        standardButtons: Dialog.Cancel | Dialog.Ok
        onAccepted: root.answered(true)
        onRejected: root.answered(false)
    }
}
