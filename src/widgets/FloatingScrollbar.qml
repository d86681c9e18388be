import QtQuick
import Dravik.Widgets

// A scroll bar with a hint pill that names the position while the user drags
// a long list. The pill shows at the first drag and goes 500 ms after the
// last scroll ends; it follows the thumb of a list laid out in reverse
// (offset 0 at the bottom) and stays inside the view, above the bottom inset.
Item {
    id: root

    // The scrolled list.
    property Flickable flickable
    // The position's label: a function of the scroll fraction (0 … 1).
    property var label: function(fraction) { return "" }
    // A list laid out from the bottom (offset 0 at the end of the content).
    property bool reversed: true
    property real bottomInset: 0
    property real paddingTop: 0
    property real paddingBottom: 0
    property bool shown: false
    property real pillHeight: pill.implicitHeight
    default property alias content: body.data

    readonly property real maxExtent: flickable ? Math.max(0, flickable.contentHeight - flickable.height) : 0
    readonly property real offset: !flickable ? 0
        : reversed ? maxExtent - (flickable.contentY - flickable.originY) : flickable.contentY - flickable.originY
    readonly property real fraction: ScrollRules.scrollFraction(offset, 0, maxExtent)
    readonly property bool pillShown: ScrollRules.showsPill(shown, flickable ? 1 : 0, 0, maxExtent)

    function scheduleHide() {
        hideTimer.stop()
        if (shown)
            hideTimer.start()
    }

    Item {
        id: body
        anchors.fill: parent
    }

    Connections {
        target: root.flickable
        function onDraggingChanged() {
            if (root.flickable.dragging) {
                hideTimer.stop()
                root.shown = true
            }
        }
        function onMovementEnded() { root.scheduleHide() }
    }
    Timer {
        id: hideTimer
        interval: ScrollRules.hideDelay
        onTriggered: root.shown = false
    }

    CommonScrollBar {
        orientation: Qt.Vertical
        anchors.right: parent.right
        height: parent.height
        size: root.flickable ? root.flickable.visibleArea.heightRatio : 1
        position: root.flickable ? root.flickable.visibleArea.yPosition : 0
        active: root.flickable ? root.flickable.moving || pressed : false
        onPositionChanged: if (pressed && root.flickable)
            root.flickable.contentY = root.flickable.originY + position * root.flickable.contentHeight
    }

    ScrollbarHintPill {
        id: pill
        visible: root.pillShown
        label: root.pillShown ? root.label(root.fraction) : ""
        x: root.width - 12 - width
        y: ScrollRules.pillCenter(root.height, root.paddingTop, root.paddingBottom, root.flickable ? root.flickable.height : 0,
                                  root.maxExtent, root.flickable ? root.flickable.height : 0, root.fraction,
                                  root.pillHeight, root.bottomInset) - height / 2
        enabled: false // no pointer input
    }
}
