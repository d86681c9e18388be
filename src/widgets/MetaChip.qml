import QtQuick
import Dravik.Widgets

// A small, not tappable label chip.
AppShape {
    id: root

    property string label: ""
    property ColorScheme colors: Theme.colors

    radius: Theme.chipRadius
    color: colors.surfaceContainerHighest
    borderColor: colors.outlineVariant
    borderWidth: 1
    implicitWidth: text.implicitWidth + 8
    implicitHeight: text.implicitHeight + 4

    Text {
        id: text
        x: 4
        y: 2
        width: root.width - 8
        text: root.label
        font: Theme.labelSmall
        color: root.colors.onSurfaceVariant
        elide: Text.ElideRight
        maximumLineCount: 1
    }
}
