import QtQuick
import Dravik.Widgets

// Asks the page before a back action leaves it. onBlockedPop is a function
// that returns a bool, or a promise of one: true lets the page go.
Item {
    id: root

    property var onBlockedPop: null
    property bool blocking: true

    property PageRoute route: null
    property int token: 0

    function attach() {
        if (route && token !== 0)
            route.clearQmlPopScope(token)
        token = 0
        route = blocking ? Overlays.routeOf(root) : null
        if (route)
            token = route.setQmlPopScope()
    }

    Connections {
        target: root.route
        function onPopAsked() {
            const answer = root.onBlockedPop ? root.onBlockedPop() : true
            if (answer && typeof answer.then === "function")
                answer.then(function(v) { root.route.answerPop(!!v) }, function() { root.route.answerPop(false) })
            else
                root.route.answerPop(!!answer)
        }
    }
    onBlockingChanged: attach()
    Component.onCompleted: attach()
    Component.onDestruction: if (route && token !== 0) route.clearQmlPopScope(token)
}
