import QtQuick
import Dravik.Manager

// The toast layer: a column of cards in the top right corner, newest on top,
// under the overlay offset and clear of the control that raised the newest
// one. Only the cards take input.
Item {
    id: root

    required property ToastModel toasts
    // overlayTopOffsetProvider plus the safe-area inset.
    property real topOffset: 0

    // Under the overlay offset, or clear of the control that raised the
    // newest toast (the column moves below or above it).
    Column {
        id: column
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.topMargin: root.toasts ? (root.toasts.avoidRevision, root.toasts.columnTop(root.topOffset, column.height, root.height))
                                       : root.topOffset + 8
        anchors.rightMargin: 4

        Repeater {
            model: root.toasts
            delegate: ToastCard {
                objectName: "toastCard"
                toasts: root.toasts
                maxWidth: root.toasts ? root.toasts.cardSlotWidth(root.width) : 0
            }
        }
    }
}
