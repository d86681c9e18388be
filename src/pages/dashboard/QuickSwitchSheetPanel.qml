import QtQuick
import Dravik.Widgets
import Dravik.Dashboard

// A switch card's options in the kit's sheet. Its own file, opened by
// address, so the page's first frame does not wait for the settings rows'
// types.
AdaptiveSheetScaffold {
    id: root

    property string kind: "tun"

    objectName: "switchSheet"
    title: Dashboard.switchTitle(kind)
    implicitHeight: 64 + switchBody.implicitHeight + 8

    QuickSwitchSheet {
        id: switchBody
        width: parent.width
        kind: root.kind
    }
}
