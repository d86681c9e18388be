import QtQuick
import Dravik.Widgets
import Dravik.Config

ConfigToggleItem {
    objectName: "tunItem"
    binding: ConfigSettings.binding("tun")
    text: L10n.tun
    subtitle: L10n.tunDesc
}
