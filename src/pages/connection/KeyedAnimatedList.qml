import QtQuick
import QtQuick.Controls
import Dravik.Widgets

// A list over a KeyedListModel: rows move by key (the model moves them),
// slide to their new place, and grow or shrink through their own entering
// and removing flags. A row at rest carries no animation. A long update is
// carried out a slice a frame (stepsPerFrame moves and inserts each), so a
// poll that reorders hundreds of rows never holds up one frame. Rows moved
// out of sight are kept and reused for the rows moved in (each row resets
// its own grow/shrink state when reused).
ListView {
    id: root

    readonly property int duration: Theme.reducedMotion ? 0 : 300
    property int stepsPerFrame: 32

    clip: true
    reuseItems: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: CommonScrollBar {}

    Binding {
        target: root.model
        property: "stepsPerSlice"
        value: root.stepsPerFrame
    }
    Connections {
        target: root.Window.window
        enabled: root.model.applying
        function onAfterAnimating() { root.model.applyMore() }
    }

    move: Transition {
        NumberAnimation { properties: "y"; duration: root.duration; easing.type: Easing.OutCubic }
    }
    moveDisplaced: Transition {
        NumberAnimation { properties: "y"; duration: root.duration; easing.type: Easing.OutCubic }
    }
    displaced: Transition {
        NumberAnimation { properties: "y"; duration: root.duration; easing.type: Easing.OutCubic }
    }
}
