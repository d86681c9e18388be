import QtQuick
import Dravik.Widgets
import Dravik.Dashboard

// The proxy selector sheet in the kit's bottom sheet: the panel at 78 % of
// the window's height (the barrier above it closes the sheet); the model's
// close request pops the sheet.
ProxySelectorSheetBody {
    id: root

    objectName: "proxySelectorSheet"
    // Whole pixels (see the divider in ProxySelectorSheetBody).
    implicitHeight: Math.round((Window.window ? Window.window.height : 600) * 0.78)
    Component.onCompleted: root.model.openedAt(Window.window ? Window.window.width : 1000)
    Connections {
        target: root.model
        function onCloseRequested() { Overlays.safeNestedPop(root) }
    }
}
