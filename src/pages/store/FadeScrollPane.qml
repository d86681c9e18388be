import QtQuick
import QtQuick.Controls
import Dravik.Widgets

// A scrolling pane whose bottom fades into fadeColor while more content
// lies below (more than 2 pixels before its end).
Item {
    id: root
    objectName: "fadeScrollPane"
    property color fadeColor: Theme.colors.surface
    default property alias content: inner.data
    readonly property bool fading: flick.contentHeight - flick.height > 2 && flick.contentY < flick.contentHeight - flick.height - 2

    clip: true
    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: width
        contentHeight: inner.childrenRect.height
        boundsBehavior: Flickable.StopAtBounds
        // The kit's bar: it hides once the content fits (a first layout that was
        // taller than the final one leaves no bar behind).
        ScrollBar.vertical: CommonScrollBar { policy: root.fading ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded }
        Item {
            id: inner
            width: flick.width - 8
            height: childrenRect.height
        }
    }
    Rectangle {
        objectName: "fadeBand"
        visible: root.fading
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 28
        gradient: Gradient {
            GradientStop { position: 0; color: Theme.alpha(root.fadeColor, 0) }
            GradientStop { position: 1; color: Theme.alpha(root.fadeColor, 0.95) }
        }
    }
}
