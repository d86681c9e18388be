import QtQuick
import QtQuick.Controls
import Dravik.Widgets

// Adds or edits one value, or a key and value pair (hasKey). "Confirm"
// validates both fields and closes with the value text, or [key, value];
// texts are returned as typed. A field without a validator refuses only an
// empty text ("Key/Value cannot be empty").
CommonDialog {
    id: root

    property bool hasKey: false
    property string keyLabel: L10n.key
    property string keyText: ""
    property var keyValidator: null
    property int keyLimit: 0
    property string valueLabel: L10n.value
    property string valueText: ""
    property var valueValidator: null
    property int valueLimit: 0
    property string valueHelp: ""
    property bool validated: false

    function keyError(text) {
        const e = keyValidator ? (keyValidator(text) || "") : ""
        return e !== "" ? e : TextInputLimits.requiredError(text, L10n.key)
    }
    function valueError(text) {
        const e = valueValidator ? (valueValidator(text) || "") : ""
        return e !== "" ? e : TextInputLimits.requiredError(text, L10n.value)
    }
    function submit() {
        validated = true
        if ((hasKey && keyError(keyField.text) !== "") || valueError(valueField.text) !== "")
            return
        Overlays.safeNestedPop(root, hasKey ? [keyField.text, valueField.text] : valueField.text)
    }

    Column {
        width: parent.width
        spacing: 16
        Column {
            visible: root.hasKey
            width: parent.width
            Text { text: root.keyLabel; font: Theme.bodySmall; color: Theme.colors.onSurfaceVariant }
            TextArea {
                id: keyField
                objectName: "keyField"
                property bool edited: false
                width: parent.width
                text: root.keyText
                wrapMode: TextEdit.Wrap
                onTextChanged: {
                    if (root.keyLimit > 0 && length > root.keyLimit)
                        text = TextInputLimits.limit(text, root.keyLimit)
                }
                Keys.onReturnPressed: valueField.forceActiveFocus()
                onActiveFocusChanged: if (!activeFocus) edited = true
            }
            Text {
                objectName: "keyError"
                width: parent.width
                visible: text !== ""
                text: root.validated || keyField.edited ? root.keyError(keyField.text) : ""
                font: Theme.bodySmall
                color: Theme.colors.error
                wrapMode: Text.Wrap
            }
        }
        Column {
            width: parent.width
            Text { text: root.valueLabel; font: Theme.bodySmall; color: Theme.colors.onSurfaceVariant }
            TextArea {
                id: valueField
                objectName: "valueField"
                width: parent.width
                text: root.valueText
                wrapMode: TextEdit.Wrap
                onTextChanged: {
                    if (root.valueLimit > 0 && length > root.valueLimit)
                        text = TextInputLimits.limit(text, root.valueLimit)
                }
                Keys.onReturnPressed: root.submit()
                Component.onCompleted: if (!root.hasKey) forceActiveFocus()
            }
            Text {
                width: parent.width
                visible: root.valueHelp !== ""
                text: root.valueHelp
                font: Theme.bodySmall
                color: Theme.colors.onSurfaceVariant
                wrapMode: Text.Wrap
            }
            Text {
                objectName: "valueError"
                width: parent.width
                visible: text !== ""
                text: root.validated ? root.valueError(valueField.text) : ""
                font: Theme.bodySmall
                color: Theme.colors.error
                wrapMode: Text.Wrap
            }
        }
    }
    actions: Button {
        objectName: "confirmButton"
        flat: true
        // Mixed case, as every dialog of the application writes its buttons.
        font.capitalization: Font.MixedCase
        text: L10n.confirm
        onClicked: root.submit()
    }
}
