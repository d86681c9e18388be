import QtQuick
import QtQuick.Controls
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
    activeFocusOnTab: active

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

    PageNavigator {
        key: root.mobile ? "" : root.label + "_navigator"
        stack: stack
        onPopRequested: stack.pop()
    }
}
