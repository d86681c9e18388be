import QtQuick
import Dravik.Widgets

// A navigator drawn over an area: its open dialogs, sheets and pages, bottom
// first. Place it last among the area's children, filling it. backdrop is
// the item blurred behind barriers (when the renderer can blur).
OverlayHost {
    id: root

    property Item backdrop: null

    Repeater {
        model: root.entries
        OverlaySurface {
            host: root
        }
    }
}
