import QtQuick
import Dravik.Widgets
import Dravik.Config

// The VPN's system proxy; its note says when authentication keeps it off.
ConfigToggleItem {
    objectName: "vpnSystemProxyItem"
    binding: ConfigSettings.binding("vpnSystemProxy")
    text: L10n.systemProxy
    subtitle: ConfigSettings.binding("authentication").value === true ? L10n.authenticationSystemProxyDesc : L10n.systemProxyDesc
}
