import QtQuick
import Dravik.Widgets
import Dravik.Manager

// The 28-px header of the mobile layout: a drag moves the window, a double
// tap toggles maximising; the name sits centred and takes no input.
Rectangle {
    id: root

    WindowCaption {
        id: caption
        window: root.Window.window
    }

    implicitHeight: 28
    color: Theme.colors.surfaceContainerHighest

    Rectangle {
        anchors.left: parent.left; anchors.right: parent.right; anchors.bottom: parent.bottom
        height: 1
        color: Theme.colors.outlineVariant
    }
    DragHandler {
        target: null
        onActiveChanged: if (active) caption.startDrag()
    }
    TapHandler {
        onDoubleTapped: caption.toggleMaximized()
    }
    Text {
        anchors.centerIn: parent
        text: "Dravik"
        font: Theme.labelLarge
        color: Theme.colors.onSurface
    }
}
