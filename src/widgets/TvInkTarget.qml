import QtQuick
import Dravik.Widgets

// A tap area with a highlight while hovered or pressed (rectangular, or
// rounded by radius); tapped is its action. While tappable it is a stop of
// the keyboard's focus chain: Space, Enter or Return activates it as a tap
// does, and the focus is drawn as a ring around it.
Item {
    id: root

    property real radius: 0
    property color highlightColor: Theme.alpha(Theme.colors.onSurface, 0.08)
    property color splashColor: Theme.alpha(Theme.colors.onSurface, 0.12)
    property bool tappable: true
    // The pointer is over the target (for a tooltip of the item it covers).
    readonly property bool hovered: hover.hovered
    default property alias content: box.data
    signal tapped()

    implicitWidth: box.childrenRect.width
    implicitHeight: box.childrenRect.height
    activeFocusOnTab: tappable

    Keys.onPressed: event => {
        if (!root.tappable || event.isAutoRepeat)
            return
        if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            event.accepted = true
            root.tapped()
        }
    }

    Item {
        id: box
        anchors.fill: parent
    }
    AppShape {
        anchors.fill: parent
        radius: root.radius
        color: tap.pressed ? root.splashColor : hover.hovered || root.activeFocus ? root.highlightColor : "transparent"
    }
    AppShape {
        objectName: "focusRing"
        anchors.fill: parent
        anchors.margins: -2
        visible: root.activeFocus
        radius: root.radius > 0 ? root.radius + 2 : 0
        color: "transparent"
        borderColor: Theme.colors.primary
        borderWidth: 2
    }
    HoverHandler {
        id: hover
        enabled: root.tappable
        cursorShape: Theme.pointingHandCursor
    }
    // The press is taken, not watched: a handler that only watched it would
    // let the tap targets of the page under a sheet see the same tap. A
    // scrolling view around still takes the press over once it moves.
    TapHandler {
        id: tap
        enabled: root.tappable
        gesturePolicy: TapHandler.ReleaseWithinBounds
        onTapped: root.tapped()
    }
}
