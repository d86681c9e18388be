import QtQuick
import QtQuick.Controls
import Dravik.Widgets

// The anchor of a popup menu: wraps its target (e.g. an icon button that
// calls open()) and places the menu next to it, again after the window
// changes size.
Item {
    id: root

    property var items: []
    property real minWidth: 160
    property real maxWidth: 280
    default property alias target: holder.data
    readonly property CommonPopupMenu menu: popup

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    function anchorRect(offset) {
        const overlay = popup.parent
        if (!overlay || root.width <= 0)
            return Qt.rect(0, 0, 0, 0)
        const p = root.mapToItem(overlay, offset ? offset.x : 0, offset ? offset.y : 0)
        return Qt.rect(p.x, p.y, root.width, root.height)
    }
    function open(offset) {
        popup.anchorRect = anchorRect(offset)
        popup.open()
    }

    Item {
        id: holder
        anchors.fill: parent
    }
    CommonPopupMenu {
        id: popup
        items: root.items
        minWidth: root.minWidth
        maxWidth: root.maxWidth
    }
    Connections {
        target: popup.parent
        function onWidthChanged() { if (popup.visible) Qt.callLater(function() { popup.anchorRect = root.anchorRect() }) }
        function onHeightChanged() { if (popup.visible) Qt.callLater(function() { popup.anchorRect = root.anchorRect() }) }
    }
}
