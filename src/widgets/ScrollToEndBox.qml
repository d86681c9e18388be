import QtQuick
import Dravik.Widgets

// Keeps a growing list scrolled to its end while following is on: new data
// (another list whose length or last entry differs) scrolls to the end over
// 200 ms, and jumps the rest when the list grew meanwhile. A user scroll
// away from the end calls scrolledTowardStart (the log view then stops
// following). A list that grew by more than longestAnimation first jumps to
// that distance from its end, so the animation never runs over more rows
// than about a screen holds (0: any distance).
Item {
    id: root

    property Flickable flickable
    property var dataSource: []
    property bool followEnd: true
    property real longestAnimation: 0
    default property alias content: body.data
    signal scrolledTowardStart()

    readonly property real endY: flickable ? flickable.originY + Math.max(0, flickable.contentHeight - flickable.height) : 0
    property var previousSource: []
    property bool wasFollowing: followEnd
    property real lastContentY: 0

    readonly property bool isListView: !!flickable && flickable.positionViewAtEnd !== undefined
    function atEnd() {
        if (!flickable)
            return true
        return isListView ? flickable.atYEnd : ScrollRules.isAtEnd(flickable.contentY, endY)
    }
    property int settleTries: 0

    function scheduleScrollToEnd() { Qt.callLater(root.scrollToEnd) }

    function scrollToEnd() {
        // A list view reports its end only after its next layout: it always
        // places its last row.
        if (!flickable || (!isListView && atEnd()))
            return
        follow.stop()
        // Rows added since the last frame count in the list's length only
        // once it has laid them out.
        if (isListView)
            flickable.forceLayout()
        if (longestAnimation > 0 && endY - flickable.contentY > longestAnimation) {
            // A list view lays out only the rows at its end for this jump;
            // a far move of contentY may build every row on the way.
            if (isListView)
                flickable.positionViewAtEnd()
            flickable.contentY = Math.max(flickable.originY, endY - longestAnimation)
        }
        follow.to = endY
        follow.duration = Theme.duration(ScrollRules.followDuration)
        if (follow.duration === 0)
            finishFollow()
        else
            follow.start()
    }

    // A list view of rows of varying height only estimates its length: it
    // places its last row itself.
    function finishFollow() {
        if (!flickable || !followEnd)
            return
        if (!isListView) {
            if (!atEnd())
                flickable.contentY = endY
            return
        }
        flickable.positionViewAtEnd()
        // Rows laid out after the jump may lengthen the list: check again.
        if (settleTries < 3) {
            ++settleTries
            Qt.callLater(function() { if (root.flickable && !root.atEnd()) root.finishFollow(); else root.settleTries = 0 })
        } else {
            settleTries = 0
        }
    }

    onDataSourceChanged: {
        const previous = previousSource
        previousSource = dataSource
        if (!followEnd)
            return
        if (ScrollRules.listChanged(previous === dataSource, previous, dataSource))
            scheduleScrollToEnd()
    }
    onFollowEndChanged: {
        if (followEnd && !wasFollowing)
            scheduleScrollToEnd()
        wasFollowing = followEnd
    }

    Item {
        id: body
        anchors.fill: parent
    }

    NumberAnimation {
        id: follow
        target: root.flickable
        property: "contentY"
        easing.type: Easing.Bezier
        easing.bezierCurve: [0.0, 0.0, 0.58, 1.0, 1.0, 1.0]
        onFinished: root.finishFollow()
    }

    Connections {
        target: root.flickable
        function onContentYChanged() {
            const y = root.flickable.contentY
            if (root.flickable.moving && !follow.running && y < root.lastContentY)
                root.scrolledTowardStart()
            root.lastContentY = y
        }
    }
}
