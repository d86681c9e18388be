import QtQuick
import Dravik.Widgets
import Dravik.Config

ConfigToggleItem {
    objectName: "systemProxyItem"
    binding: ConfigSettings.binding("systemProxy")
    text: L10n.systemProxy
    subtitle: L10n.systemProxyDesc
}
