import QtQuick
import QtQuick.Controls
import Dravik.Widgets

// A list over a KeyedListModel: rows move by key (the model moves them),
// slide to their new place, and grow or shrink through their own entering
// and removing flags. A row at rest carries no animation.
ListView {
    id: root

    readonly property int duration: Theme.reducedMotion ? 0 : 300

    clip: true
    reuseItems: false
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: CommonScrollBar {}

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
