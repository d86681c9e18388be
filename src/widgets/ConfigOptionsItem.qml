import QtQuick
import Dravik.Widgets

// An options row bound to a cell: subtitle is the current choice's text (or
// subtitleOf's); a dismissed dialog writes nothing.
ListItem {
    id: root
    required property ConfigCellBinding binding
    property var subtitleOf: null
    kind: "options"
    value: binding.value
    subtitle: subtitleOf ? subtitleOf(binding.value) : textOf(binding.value)
    // A value: cut after two lines.
    subtitleMaxLines: 2
    onChosen: function(value) { if (value !== undefined) root.binding.write(value) }
}
