import QtQuick
import QtQuick.Controls
import Dravik.Widgets

// The message dialog of Dialogs.showMessage: selectable rich text and its
// buttons in order, each closing the dialog with its value.
CommonDialog {
    id: root

    property string message: ""
    property var actionLabels: []
    property var actionResults: []

    Text {
        objectName: "messageText"
        width: parent.width
        text: root.message
        textFormat: Text.StyledText
        wrapMode: Text.Wrap
        font: Theme.bodyMedium
        color: Theme.colors.onSurfaceVariant
    }
    actions: Repeater {
        model: root.actionLabels.length
        Button {
            required property int index
            objectName: "messageAction" + index
            flat: true
            // Mixed case, as every dialog of the application writes its buttons.
            font.capitalization: Font.MixedCase
            text: root.actionLabels[index]
            onClicked: Overlays.safeNestedPop(root, root.actionResults[index])
        }
    }
}
