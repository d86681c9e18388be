import QtQuick
import Dravik.Widgets

// A temporary layer of a page (such as the scaffold's search mode) that the
// next back action removes instead of leaving the page. Show the scope while
// the layer is on (active: true); layerRemoved() tells the page to end it.
// The layer is attached after the frame; a page that is not the active page
// (pageActive false) loses its layer instead.
Item {
    id: root

    property bool active: true
    property bool pageActive: true
    signal layerRemoved()

    property PageRoute route: null
    property int layerId: 0
    property int generation: 0

    function detach() {
        if (route && layerId !== 0)
            route.removeQmlLayer(layerId)
        layerId = 0
    }
    function refresh() {
        detach()
        route = active ? Overlays.routeOf(root) : null
        generation += 1
        const g = generation
        Qt.callLater(function() {
            if (g !== root.generation || !root.active)
                return
            if (!root.pageActive) {
                root.layerRemoved()
                return
            }
            if (root.route && root.layerId === 0)
                root.layerId = root.route.addQmlLayer()
        })
    }

    Connections {
        target: root.route
        function onLayerRemoved(id) {
            if (id !== root.layerId)
                return
            root.layerId = 0
            root.layerRemoved()
        }
    }
    onActiveChanged: refresh()
    onPageActiveChanged: refresh()
    Component.onCompleted: refresh()
    Component.onDestruction: { generation += 1; detach() }
}
