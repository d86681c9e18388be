import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Pages

// One hosted page of the home pager: built once and kept; in the wide
// layouts inside a navigator of its own ("<label>_navigator"), so pages
// pushed from it stay inside the page area. Inactive pages are hidden and
// out of keyboard focus.
FocusScope {
    id: root

    required property string label
    required property url source
    property bool active: false
    property bool mobile: false
    property real bottomInset: 0

    visible: active
    enabled: active
    // Not a stop of the focus chain itself: Tab enters the page at its first
    // stop every time (a scope that were a stop would hand the focus back to
    // the item it last held, so the stops before it could not be reached).
    activeFocusOnTab: false

    StackView {
        id: stack
        objectName: "pageStack"
        anchors.fill: parent
        initialItem: pageComponent
    }

    Component {
        id: pageComponent
        Loader {
            source: root.source
            onLoaded: {
                if (item.hasOwnProperty("label"))
                    item.label = Qt.binding(() => root.label)
                if (item.hasOwnProperty("active"))
                    item.active = Qt.binding(() => root.active)
                if (item.hasOwnProperty("bottomInset"))
                    item.bottomInset = Qt.binding(() => root.bottomInset)
            }
        }
    }

    // The page's own navigator in the wide layouts: sheets, dialogs and
    // pages opened from the page stay inside the page area, so the rail
    // beside it stays usable. In the mobile layout it is out of the tree and
    // everything opens on the root navigator.
    Navigator {
        id: overlays
        objectName: "pageOverlays"
        parent: root.mobile ? null : root
        width: root.width
        height: root.height
        backdrop: stack
    }

    PageNavigator {
        key: root.mobile ? "" : root.label + "_navigator"
        stack: stack
        onPopRequested: stack.pop()
    }
}
