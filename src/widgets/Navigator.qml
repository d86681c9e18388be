import QtQuick
import Dravik.Widgets

// A navigator drawn over an area: its open dialogs, sheets and pages, bottom
// first. Place it last among the area's children, filling it. backdrop is
// the item blurred behind barriers (when the renderer can blur).
OverlayHost {
    id: root

    property Item backdrop: null

    // The root navigator takes Escape and the back key as one back action.
    Shortcut {
        enabled: root.root
        sequences: [StandardKey.Cancel, "Back"]
        onActivated: root.back()
    }

    Repeater {
        model: root.entries
        OverlaySurface {
            host: root
        }
    }
}
