import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Config

// The network page's body: the system section and the TUN options.
ScrollView {
    id: root
    objectName: "networkListView"
    contentWidth: availableWidth

    Column {
        width: root.availableWidth
        SettingsSection {
            width: parent.width
            title: L10n.system
            isFirst: true
            SystemProxyItem {}
            ProxyGuardItem {}
            ProxyGuardIntervalItem {}
            BypassDomainItem {}
        }
        SettingsSection {
            width: parent.width
            title: L10n.options
            TUNItem {}
            AutoSetSystemDnsItem {}
            TunStackItem {}
            InterfaceNameModeItem {}
            InterfaceNameItem {}
        }
    }
}
