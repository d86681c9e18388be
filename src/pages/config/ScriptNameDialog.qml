import QtQuick
import Dravik.Widgets
import Dravik.Config

// The name of a script saved without one: not empty, and not the label of
// another script.
InputDialog {
    id: root
    objectName: "scriptNameDialog"
    property QtObject page
    property string openedLabel: ""
    maxLength: 64
    labelText: L10n.name
    validator: function(text) { return root.page ? root.page.nameError(text, root.openedLabel) : "" }
}
