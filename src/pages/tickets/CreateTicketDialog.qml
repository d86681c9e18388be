import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dravik.Widgets
import Dravik.Tickets

// "Create ticket": the title, the priority (Low, Medium, High) and the
// content, checked only when "Create" is pressed. Cancel, Escape or a tap
// outside count as no.
Popup {
    id: root

    required property TicketListModel model
    property bool validated: false
    property bool answered: false

    objectName: "createTicketDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(400, parent ? parent.width - 48 : 400)
    modal: true
    // A black scrim in both themes (the style's own dim colour washes the page out).
    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.38) }
    focus: true
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    padding: 24

    // Opens with the model's draft (empty, or the values of a create that failed).
    function openWithDraft() {
        titleField.text = root.model.draftSubject
        levelBox.currentIndex = root.model.draftLevel
        contentField.text = root.model.draftContent
        root.validated = false
        root.answered = false
        open()
    }
    function submit() {
        root.validated = true
        if (root.model.submitCreate(titleField.text, levelBox.currentIndex, contentField.text)) {
            root.answered = true
            close()
        }
    }
    onClosed: if (!root.answered) { root.answered = true; root.model.cancelCreate() }

    background: Rectangle { radius: Theme.dialogRadius; color: Theme.colors.surfaceContainerHigh }
    contentItem: ColumnLayout {
        spacing: 12
        Text {
            text: L10n.createTicket
            font: Theme.titleLarge
            color: Theme.colors.onSurface
            Layout.fillWidth: true
            wrapMode: Text.Wrap
        }
        TextField {
            id: titleField
            objectName: "ticketTitleField"
            Layout.fillWidth: true
            placeholderText: L10n.ticketTitle
        }
        Text {
            objectName: "ticketTitleError"
            readonly property string message: root.validated ? root.model.subjectError(titleField.text) : ""
            visible: message !== ""
            text: message
            font: Theme.bodySmall
            color: Theme.colors.error
        }
        Text {
            text: L10n.priority
            font: Theme.labelMedium
            color: Theme.colors.onSurfaceVariant
        }
        CommonComboBox {
            id: levelBox
            objectName: "ticketLevelBox"
            Layout.fillWidth: true
            model: [L10n.low, L10n.medium, L10n.high]
        }
        TextArea {
            id: contentField
            objectName: "ticketContentField"
            Layout.fillWidth: true
            Layout.preferredHeight: Math.max(implicitHeight, 3 * font.pixelSize * 1.5 + topPadding + bottomPadding)
            placeholderText: L10n.ticketContent
            wrapMode: TextEdit.Wrap
        }
        Text {
            objectName: "ticketContentError"
            readonly property string message: root.validated ? root.model.contentError(contentField.text) : ""
            visible: message !== ""
            text: message
            font: Theme.bodySmall
            color: Theme.colors.error
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8
            Button {
                objectName: "createCancelButton"
                flat: true
                font.capitalization: Font.MixedCase
                text: L10n.cancel
                onClicked: root.close()
            }
            TicketFilledButton {
                objectName: "createSubmitButton"
                text: L10n.create
                onClicked: root.submit()
            }
        }
    }
}
