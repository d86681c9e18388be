import QtQuick
import QtQuick.Controls
import Dravik.Widgets

// A navigator drawn over an area: its open dialogs, sheets and pages, bottom
// first. Place it last among the area's children, filling it. backdrop is
// the item blurred behind barriers (when the renderer can blur).
OverlayHost {
    id: root

    property Item backdrop: null

    // While a back action from Escape runs (the owner may leave Escape to
    // dialogs and sheets only, e.g. not hide the window on it).
    property bool backFromEscape: false

    // The root navigator takes Escape and the back key as one back action.
    Shortcut {
        enabled: root.root
        sequences: [StandardKey.Cancel]
        onActivated: {
            root.backFromEscape = true
            root.back()
            root.backFromEscape = false
        }
    }
    Shortcut {
        enabled: root.root
        sequences: ["Back"]
        onActivated: root.back()
    }

    // The drawn surface of the entry at a row, bottom first (null while none).
    function surfaceAt(row) { return surfaces.itemAt(row) }

    // Tooltips close when anything is pressed (their button included), when
    // a dialog, sheet or page opens or closes, and when the window loses the
    // pointer: none stays over what its button opened.
    function closeToolTips() {
        if (ToolTip.toolTip)
            ToolTip.toolTip.close()
    }
    onCountChanged: closeToolTips()
    WindowPointerWatch {
        objectName: "toolTipCloser"
        onPointerPressed: root.closeToolTips()
        onPointerLeft: root.closeToolTips()
    }

    Repeater {
        id: surfaces
        model: root.entries
        OverlaySurface {
            host: root
        }
    }
}
