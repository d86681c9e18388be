import QtQuick
import Dravik.Widgets
import Dravik.Config

ConfigToggleItem {
    objectName: "autoSetSystemDnsItem"
    binding: ConfigSettings.binding("autoSetSystemDns")
    text: L10n.autoSetSystemDns
}
