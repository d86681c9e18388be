import QtQuick
import Dravik.Widgets
import Dravik.Config

ConfigToggleItem {
    objectName: "vpnItem"
    binding: ConfigSettings.binding("vpn")
    text: "VPN"
    subtitle: L10n.vpnEnableDesc
}
