import QtQuick
import Dravik.Widgets

// A toggle row bound to a bool cell.
ListItem {
    id: root
    required property ConfigCellBinding binding
    kind: "toggle"
    isOn: binding.value === true
    onToggled: function(value) { root.binding.write(value) }
}
