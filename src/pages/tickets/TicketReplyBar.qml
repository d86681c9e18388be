import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dravik.Widgets
import Dravik.Tickets

// The reply bar of an open ticket: a growing multi-line field (Enter sends,
// Shift+Enter breaks the line) and the Send button, a small ring while the
// reply is being sent. Lifted from the conversation by a soft shadow.
Rectangle {
    id: root

    required property TicketDetailModel model

    objectName: "ticketReplyBar"
    implicitHeight: row.implicitHeight + 24
    color: Theme.colors.surface

    Rectangle {
        anchors.bottom: parent.top
        width: parent.width
        height: 6
        gradient: Gradient {
            GradientStop { position: 0; color: "transparent" }
            GradientStop { position: 1; color: Theme.alpha(Theme.colors.shadow, Theme.dark ? 0.3 : 0.08) }
        }
    }

    RowLayout {
        id: row
        x: 12; y: 12
        width: parent.width - 24
        spacing: 8
        ScrollView {
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(field.implicitHeight, 160)
            TextArea {
                id: field
                objectName: "replyField"
                placeholderText: L10n.inputReplyContent
                wrapMode: TextEdit.Wrap
                text: root.model.replyText
                onTextChanged: if (text !== root.model.replyText) root.model.replyText = text
                Keys.onReturnPressed: event => {
                    if (event.modifiers & Qt.ShiftModifier) { event.accepted = false; return }
                    root.model.submitReply()
                }
                Keys.onEnterPressed: event => root.model.submitReply()
            }
        }
        TicketFilledButton {
            objectName: "sendButton"
            Layout.alignment: Qt.AlignBottom
            enabled: !root.model.submitting
            busy: root.model.submitting
            text: L10n.send
            onClicked: root.model.submitReply()
        }
    }
}
