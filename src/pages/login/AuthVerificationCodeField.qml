import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Login

// The e-mail code row: the code field taking the remaining width, then the
// send button, aligned at the bottom edge.
Item {
    id: root

    required property EmailCountdownController countdown
    property alias text: codeField.text
    property string label: L10n.emailVerificationCode
    property string error: ""
    property bool sending: false
    readonly property alias field: codeField
    signal edited(string text)
    signal submitted()
    signal sendClicked()

    implicitHeight: Math.max(codeField.implicitHeight, sendButton.implicitHeight)

    AuthFormField {
        id: codeField
        objectName: "emailCodeField"
        anchors.left: parent.left
        anchors.right: sendButton.left
        anchors.rightMargin: 10
        anchors.top: parent.top
        label: root.label
        hint: L10n.pleaseInputEmailCode
        error: root.error
        inputMethodHints: Qt.ImhDigitsOnly
        onEdited: (value) => root.edited(value)
        onSubmitted: root.submitted()
    }
    EmailCountdownSendButton {
        id: sendButton
        anchors.right: parent.right
        // Aligned with the field's box (the error line hangs below it).
        y: codeField.field.y + codeField.field.height - height
        countdown: root.countdown
        sending: root.sending
        onClicked: root.sendClicked()
    }
}
