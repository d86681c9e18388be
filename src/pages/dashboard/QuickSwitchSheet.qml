import QtQuick
import Dravik.Widgets
import Dravik.Config
import Dravik.Dashboard

// The options sheet of a switch card: the network page's own rows for it,
// each showing and writing its setting (the VPN rows only here).
Column {
    id: root

    // "tun", "systemProxy" or "vpn".
    property string kind: "tun"

    TUNItem {
        objectName: "switchRow_tun"
        width: root.width
        visible: root.kind === "tun"
    }
    AutoSetSystemDnsItem {
        objectName: "switchRow_autoSetSystemDns"
        width: root.width
        visible: root.kind === "tun"
    }
    SystemProxyItem {
        objectName: "switchRow_systemProxy"
        width: root.width
        visible: root.kind === "systemProxy"
    }
    BypassDomainItem {
        objectName: "switchRow_bypassDomain"
        width: root.width
        visible: root.kind === "systemProxy"
    }
    VPNItem {
        objectName: "switchRow_vpn"
        width: root.width
        visible: root.kind === "vpn"
    }
    VpnSystemProxyItem {
        objectName: "switchRow_vpnSystemProxy"
        width: root.width
        visible: root.kind === "vpn"
    }
    TunStackItem {
        objectName: "switchRow_tunStack"
        width: root.width
        visible: root.kind === "tun" || root.kind === "vpn"
    }
}
