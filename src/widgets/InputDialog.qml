import QtQuick
import QtQuick.Controls
import Dravik.Widgets

// Edits one text. Buttons: "Reset" (closing with resetValue) when a reset
// value is given and differs from the initial text, else "Cancel" (none);
// then "Submit", which validates and closes with the text as typed.
CommonDialog {
    id: root

    property string value: ""
    property string suffixText: ""
    property string labelText: ""
    property string hintText: ""
    property var resetValue
    // text -> error text or "" (or null/undefined)
    property var validator: null
    property int maxLength: 0
    property bool digitsOnly: false
    property int echoMode: TextInput.Normal
    readonly property bool offersReset: TextInputLimits.offersReset(value, resetValue === undefined ? "" : String(resetValue),
                                                                     resetValue !== undefined && resetValue !== null)
    readonly property string error: field.edited && validator ? (validator(field.text) || "") : ""

    function submit() {
        field.edited = true
        if (root.validator && (root.validator(field.text) || "") !== "")
            return
        Overlays.safeNestedPop(root, field.text)
    }

    Column {
        width: parent.width
        spacing: 4
        Text {
            visible: root.labelText !== ""
            text: root.labelText
            font: Theme.bodySmall
            color: Theme.colors.onSurfaceVariant
        }
        TextField {
            id: field
            objectName: "inputField"
            property bool edited: false
            width: parent.width
            text: root.value
            placeholderText: root.hintText
            echoMode: root.echoMode
            maximumLength: root.maxLength > 0 ? root.maxLength : 32767
            validator: root.digitsOnly ? digits : null
            rightPadding: suffix.visible ? suffix.width + 12 : 12
            onTextEdited: edited = true
            onAccepted: root.submit()
            Component.onCompleted: forceActiveFocus()
            RegularExpressionValidator { id: digits; regularExpression: /[0-9]{0,5}/ }
            Text {
                id: suffix
                visible: root.suffixText !== ""
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: root.suffixText
                font: Theme.bodyMedium
                color: Theme.colors.onSurfaceVariant
            }
        }
        Text {
            objectName: "inputError"
            width: parent.width
            visible: text !== ""
            text: root.error
            font: Theme.bodySmall
            color: Theme.colors.error
            wrapMode: Text.Wrap
        }
        Text {
            visible: root.maxLength > 0
            anchors.right: parent.right
            text: TextInputLimits.counterText(field.length, root.maxLength)
            font: Theme.bodySmall
            color: Theme.colors.onSurfaceVariant
        }
    }
    actions: [
        Button {
            objectName: root.offersReset ? "resetButton" : "cancelButton"
            flat: true
            // Mixed case, as every dialog of the application writes its buttons.
            font.capitalization: Font.MixedCase
            text: root.offersReset ? L10n.reset : L10n.cancel
            onClicked: Overlays.safeNestedPop(root, root.offersReset ? String(root.resetValue) : undefined)
        },
        Button {
            objectName: "submitButton"
            flat: true
            // Mixed case, as every dialog of the application writes its buttons.
            font.capitalization: Font.MixedCase
            text: L10n.submit
            onClicked: root.submit()
        }
    ]
}
