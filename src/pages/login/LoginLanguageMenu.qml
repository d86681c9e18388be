import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Login

// The sign-in toolbar's language menu. Its own file, read and made the first
// time the menu opens: its entries are each language's own name, and laying
// those out pulls in the fallback fonts of their scripts (several megabytes
// for the CJK one), which a page nobody opens the menu on never needs.
ToolbarMenu {
    id: languageMenu

    // The sign-in toolbar the menu belongs to (its model).
    required property Item toolbar

    objectName: "languageMenu"
    y: parent ? parent.height + 4 : 0

    // Made once over the fixed values: a choice changes the labels and marks
    // in place, never the entries themselves (an entry destroyed while it is
    // triggered leaves the menu open).
    Repeater {
        model: languageMenu.toolbar.model.languageValues
        ToolbarMenuEntry {
            required property string modelData
            required property int index
            readonly property var entry: languageMenu.toolbar.model.languages[index]
            objectName: "language_" + modelData
            text: entry ? entry.label : ""
            current: entry ? entry.checked : false
            onTriggered: {
                languageMenu.close()
                languageMenu.toolbar.model.chooseLanguage(modelData)
            }
        }
    }
}
