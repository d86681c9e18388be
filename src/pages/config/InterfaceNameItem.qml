import QtQuick
import Dravik.Widgets
import Dravik.Config

// The outbound interface's name, stored trimmed; only in the custom mode.
ConfigTextItem {
    objectName: "interfaceNameItem"
    visible: ConfigSettings.binding("interfaceNameCustom").value === true
    binding: ConfigSettings.binding("interfaceName")
    text: L10n.interfaceName
    maxLength: 64
}
