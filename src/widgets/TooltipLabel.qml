import QtQuick
import Dravik.Widgets

// A label of at most two lines with a tooltip when cut.
TooltipText {
    maximumLineCount: 2
    font: Theme.bodyMedium
    color: Theme.colors.onSurface
}
