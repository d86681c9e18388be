import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dravik.Widgets

// "Close ticket": Confirm answers yes; Cancel, Escape or a tap outside no.
Popup {
    id: root

    property var ticketId: 0
    signal answered(var ticketId, bool confirmed)
    property bool done: false

    objectName: "closeTicketDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(360, parent ? parent.width - 48 : 360)
    modal: true
    // A black scrim in both themes (the style's own dim colour washes the page out).
    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.38) }
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    padding: 24

    function ask(id) { root.ticketId = id; root.done = false; open() }
    function answer(yes) {
        if (root.done)
            return
        root.done = true
        root.answered(root.ticketId, yes)
        close()
    }
    onClosed: answer(false)

    background: Rectangle { radius: Theme.dialogRadius; color: Theme.colors.surfaceContainerHigh }
    contentItem: ColumnLayout {
        spacing: 16
        Text { text: L10n.closeTicket; font: Theme.titleLarge; color: Theme.colors.onSurface; Layout.fillWidth: true; wrapMode: Text.Wrap }
        Text { text: L10n.confirmCloseTicket; font: Theme.bodyMedium; color: Theme.colors.onSurfaceVariant; Layout.fillWidth: true; wrapMode: Text.Wrap }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8
            Button { objectName: "closeCancelButton"; flat: true; font.capitalization: Font.MixedCase; text: L10n.cancel; onClicked: root.answer(false) }
            TicketFilledButton { objectName: "closeConfirmButton"; text: L10n.confirm; onClicked: root.answer(true) }
        }
    }
}
