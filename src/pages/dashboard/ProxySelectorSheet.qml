import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Dashboard

// The modal bottom sheet over the window: a transparent area that closes it
// and the panel at 78 % of the height. Stands in for the kit's showSheet.
Popup {
    id: root

    property ProxySelectorSheetModel model: ProxySelectorSheetModel {}
    signal tabReady()

    parent: Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    modal: true
    padding: 0
    background: null
    closePolicy: Popup.CloseOnEscape
    onAboutToShow: root.model.openedAt(root.width)
    onClosed: root.model.close()
    Connections {
        target: root.model
        function onCloseRequested() { root.close() }
    }

    contentItem: Column {
        MouseArea {
            width: root.width
            height: root.height - Math.round(root.height * 0.78)
            onClicked: root.model.close()
        }
        ProxySelectorSheetBody {
            width: root.width
            height: Math.round(root.height * 0.78)
            model: root.model
            onTabReady: root.tabReady()
        }
    }
}
