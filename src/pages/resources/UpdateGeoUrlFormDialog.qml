import QtQuick
import Dravik.Widgets
import Dravik.Resources

// The download address of one geo data file: titled with the resource's
// name, at most 2048 characters, checked as the user types; Reset closes at
// once with the default address (resetValue).
InputDialog {
    maxLength: 2048
    validator: function(text) { return ResourcesRules.urlError(text) }
}
