import QtQuick
import Dravik.Widgets

// The hint pill of the floating scroll bar: the position's label on a small
// outlined superellipse.
AppShape {
    id: root

    property string label: ""
    property ColorScheme colors: Theme.colors

    objectName: "scrollbarHintPill"
    radius: 8
    color: colors.surfaceContainerHighest
    borderColor: colors.outlineVariant
    borderWidth: 1
    implicitWidth: text.implicitWidth + 16
    implicitHeight: text.implicitHeight + 8

    Text {
        id: text
        x: 8
        y: 4
        text: root.label
        font: Theme.labelMedium
        color: root.colors.onSurfaceVariant
    }
}
