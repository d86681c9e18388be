import QtQuick
import Dravik.Widgets
import Dravik.Config

ConfigOptionsItem {
    objectName: "interfaceNameModeItem"
    binding: ConfigSettings.binding("interfaceNameMode")
    text: L10n.interfaceNameMode
    options: ConfigSettings.interfaceNameModes
    textOf: function(mode) { return ConfigSettings.interfaceNameModeText(mode) }
}
