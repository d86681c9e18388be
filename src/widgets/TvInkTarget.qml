import QtQuick
import Dravik.Widgets

// A tap area with a highlight while hovered or pressed (rectangular, or
// rounded by radius); tapped is its action. Used by the plan, order and
// payment screens.
Item {
    id: root

    property real radius: 0
    property color highlightColor: Theme.alpha(Theme.colors.onSurface, 0.08)
    property color splashColor: Theme.alpha(Theme.colors.onSurface, 0.12)
    property bool tappable: true
    default property alias content: box.data
    signal tapped()

    implicitWidth: box.childrenRect.width
    implicitHeight: box.childrenRect.height

    Item {
        id: box
        anchors.fill: parent
    }
    AppShape {
        anchors.fill: parent
        radius: root.radius
        color: tap.pressed ? root.splashColor : hover.hovered ? root.highlightColor : "transparent"
    }
    HoverHandler {
        id: hover
        enabled: root.tappable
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
