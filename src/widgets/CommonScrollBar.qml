import QtQuick
import QtQuick.Controls
import Dravik.Widgets

// The kit's thin scroll bar: 6 thick, corners of 3, draggable, shown while
// scrolling and for a moment when the content first overflows. The
// behaviour's rule decides whether it is there at all (never on a horizontal
// scrollable); insets keep its track clear of bars above or below the list.
ScrollBar {
    id: root

    property int rule: ScrollBarRule.Base
    property real insetTop: 0
    property real insetBottom: 0
    property ColorScheme colors: Theme.colors
    // Shown for a moment when the content first grows beyond the view, so a
    // page that scrolls says so before it is scrolled.
    property bool hinting: false
    property bool hinted: false
    onSizeChanged: if (size > 0 && size < 1 && !hinted) { hinted = true; hinting = true; hintTimer.restart() }
    Timer { id: hintTimer; interval: 1500; onTriggered: root.hinting = false }

    visible: ScrollRules.addsScrollBar(rule, orientation === Qt.Horizontal)
    interactive: true
    policy: ScrollBar.AsNeeded
    topPadding: 2 + insetTop
    bottomPadding: 2 + insetBottom
    leftPadding: 2
    rightPadding: 2

    // The track: under the pointer or a drag only, never because the thumb is
    // kept shown (the style's own track stays up with an always-on bar and
    // lingers for seconds once the bar is no longer always on).
    background: Rectangle {
        implicitWidth: 16
        implicitHeight: 16
        color: "#0e000000"
        opacity: 0
        visible: root.interactive && (root.hovered || root.pressed)
    }

    contentItem: Rectangle {
        implicitWidth: 6
        implicitHeight: 6
        radius: 3
        color: root.pressed ? root.colors.onSurfaceVariant : root.colors.outline
        opacity: root.policy === ScrollBar.AlwaysOn || ((root.active || root.hinting) && root.size < 1.0) ? 0.75 : 0
        Behavior on opacity { NumberAnimation { duration: Theme.duration(200) } }
    }
}
