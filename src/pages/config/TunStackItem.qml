import QtQuick
import Dravik.Widgets
import Dravik.Config

ConfigOptionsItem {
    objectName: "tunStackItem"
    binding: ConfigSettings.binding("tunStack")
    text: L10n.stackMode
    options: ConfigSettings.tunStackNames
}
