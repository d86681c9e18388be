import QtQuick
import Dravik.Widgets
import Dravik.Config

// Domains to nameservers, edited as ordered key/value entries.
ListItem {
    id: root
    objectName: "nameserverPolicyItem"
    readonly property ConfigCellBinding policy: ConfigSettings.binding("dns.nameserverPolicy")
    kind: "open"
    text: L10n.nameserverPolicy
    subtitle: L10n.nameserverPolicyDesc
    maxWidth: 400
    blur: false
    page: "qrc:/qt/qml/Dravik/Widgets/MapInputPage.qml"
    pageProperties: ({ title: L10n.nameserverPolicy, entries: root.policy.value })
    onClosed: function(result) { if (result !== undefined && result !== null) root.policy.write(result) }
}
