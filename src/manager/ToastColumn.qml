import QtQuick
import Dravik.Manager

// The toast layer: a column of cards in the top right corner, newest on top,
// under the overlay offset. Only the cards take input.
Item {
    id: root

    required property ToastModel toasts
    // overlayTopOffsetProvider plus the safe-area inset.
    property real topOffset: 0

    Column {
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.topMargin: root.toasts ? root.toasts.layerTop(root.topOffset) : root.topOffset + 8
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
