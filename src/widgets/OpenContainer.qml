import QtQuick
import Dravik.Widgets

// The closed face of a container transform: tapping it (or open()) grows its
// rectangle into a page on the nearest navigator (fade variant, 300 ms; the
// motion runs back when the page closes). closed(result, hasResult) follows
// once the page is gone. The closed view is hidden while the page covers it.
Item {
    id: root

    // The page: a component or a QML file URL, and its properties.
    property var page: null
    property var pageProperties: ({})
    property bool tappable: true
    default property alias closedView: face.data
    signal closed(var result, bool hasResult)

    property OverlayEntry openEntry: null

    implicitWidth: face.childrenRect.width
    implicitHeight: face.childrenRect.height

    function open() {
        const host = Overlays.nearest(root)
        if (!host || openEntry)
            return
        const origin = root.mapToItem(host, 0, 0, root.width, root.height)
        openEntry = host.openContainer(page, pageProperties, origin)
        openEntry.finished.connect(function(result, hasResult) {
            root.closed(result, hasResult)
        })
        openEntry.exitFinished.connect(function() { root.openEntry = null })
    }

    Item {
        id: face
        anchors.fill: parent
        opacity: root.openEntry !== null && !root.openEntry.closing ? 0 : 1
    }
    TapHandler {
        enabled: root.tappable
        onTapped: root.open()
    }
}
