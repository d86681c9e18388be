import QtQuick
import Dravik.Widgets

// A text row bound to a cell: edits in an InputDialog limited to maxLength;
// a text that normalises to empty is refused ("<title> cannot be empty").
ListItem {
    id: root
    required property ConfigCellBinding binding
    kind: "input"
    value: binding.value === undefined ? "" : String(binding.value)
    subtitle: value
    // A value: cut after two lines.
    subtitleMaxLines: 2
    validator: function(text) { return root.binding.emptyError(text, root.text) }
    onSubmitted: function(text) { if (text !== undefined) root.binding.write(text) }
}
