import QtQuick
import Dravik.Widgets
import Dravik.Dashboard

// The frame of the top row's pills and round buttons: 40 high, radius 20,
// a faint outline-variant border and a soft shadow.
Item {
    id: root

    property color fill: Theme.colors.surfaceContainerHighest
    property real horizontalPadding: 6
    property bool circle: false
    // A frame with an action: a tap, or Space/Enter while it has the
    // keyboard's focus (drawn as a ring), gives tapped.
    property bool tappable: false
    default property alias content: body.data
    // The pointer is over a tappable frame (its tap target takes the hover).
    readonly property bool hovered: target.hovered
    signal tapped()

    implicitHeight: 40
    implicitWidth: circle ? 40 : body.childrenRect.width + 2 * horizontalPadding

    Rectangle {
        // The shadow: a blurred copy is too costly per pill; a soft offset
        // layer below reads the same at this size.
        anchors.fill: parent
        anchors.topMargin: 2
        anchors.bottomMargin: -2
        radius: 20
        color: Theme.alpha(Theme.colors.shadow, Theme.dark ? 0.22 : 0.06)
    }
    Rectangle {
        anchors.fill: parent
        radius: 20
        color: Theme.alpha(root.fill, Theme.dark ? 0.9 : 0.95)
        border.width: 1
        border.color: Theme.alpha(Theme.colors.outlineVariant, 0.18)
    }
    Item {
        id: body
        x: root.circle ? 0 : root.horizontalPadding
        width: root.circle ? parent.width : parent.width - 2 * root.horizontalPadding
        height: parent.height
    }
    TvInkTarget {
        id: target
        objectName: root.objectName.length > 0 ? root.objectName + "Target" : ""
        anchors.fill: parent
        visible: root.tappable
        tappable: root.tappable
        radius: 20
        onTapped: root.tapped()
    }
}
