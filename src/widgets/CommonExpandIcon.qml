import QtQuick
import Dravik.Widgets

// The expand chevron: turns half a turn when expanded.
SvgIcon {
    id: root

    property bool isExpanded: false
    property real progress: isExpanded ? 1 : 0

    source: "expand_more"
    color: Theme.colors.onSurfaceVariant
    rotation: 360 * Theme.expandTurns(progress)
    Behavior on progress {
        NumberAnimation { duration: Theme.duration(200) }
    }
}
