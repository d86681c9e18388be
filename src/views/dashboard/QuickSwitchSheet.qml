import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Dashboard

// The options sheet of a switch card: its title and the related settings
// rows. Until the settings rows land, each row is its label with the
// setting's switch where the dashboard owns one.
Column {
    id: root

    // "tun", "systemProxy" or "vpn".
    property string kind: "tun"

    spacing: 4
    Repeater {
        model: root.kind === "tun" ? [L10n.tun, L10n.autoSetSystemDns, L10n.stackMode]
             : root.kind === "systemProxy" ? [L10n.systemProxy, L10n.bypassDomain]
             : ["VPN", L10n.systemProxy, L10n.stackMode]
        delegate: Item {
            required property var modelData
            required property int index
            width: root.width
            height: 56
            Text {
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                text: parent.modelData
                font: Theme.bodyLarge
                color: Theme.colors.onSurface
            }
            Switch {
                visible: parent.index === 0
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                checked: root.kind === "tun" ? Dashboard.tunEnabled : root.kind === "systemProxy" ? Dashboard.systemProxyEnabled : Dashboard.vpnEnabled
                onToggled: root.kind === "tun" ? Dashboard.setTunEnabled(checked)
                         : root.kind === "systemProxy" ? Dashboard.setSystemProxyEnabled(checked) : Dashboard.setVpnEnabled(checked)
            }
        }
    }
}
