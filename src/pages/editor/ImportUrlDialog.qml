import QtQuick
import Dravik.Widgets
import Dravik.Editor

// Asks for the address to import from; stays open while the text is empty
// or not an http, https or ftp address with a host.
InputDialog {
    id: root
    objectName: "importUrlDialog"
    property CodeEditorModel model
    title: L10n.import_
    labelText: L10n.url
    maxLength: 2048
    validator: function(text) { return root.model ? root.model.urlError(text) : "" }
}
