import QtQuick
import Dravik.Widgets
import Dravik.Config

// The hosts row: the host map in the key/value editor. In campus mode the
// page opens read-only with names and addresses masked, and its result is
// not written.
ListItem {
    id: root
    objectName: "hostsItem"
    readonly property ConfigCellBinding hosts: ConfigSettings.binding("hosts")
    readonly property bool campus: ConfigSettings.binding("campus").value === true

    kind: "open"
    leadingIcon: "qrc:/qt/qml/Dravik/Config/icons/view_list.svg"
    text: "Hosts"
    subtitle: L10n.hostsDesc
    maxWidth: 400
    blur: false
    page: "qrc:/qt/qml/Dravik/Widgets/MapInputPage.qml"
    pageProperties: root.campus
        ? ({ title: "Hosts", entries: root.hosts.value, readOnly: true,
             keyTitle: function(key) { return ConfigSettings.maskHostName(key) },
             valueSubtitle: function(value) { return ConfigSettings.maskHostAddress(value) } })
        : ({ title: "Hosts", entries: root.hosts.value })
    onClosed: function(result) {
        if (!root.campus && result !== undefined && result !== null)
            root.hosts.write(result)
    }
}
