import QtQuick
import Dravik.Widgets
import Dravik.Config

// Seconds between two restores of the system proxy (5 to 600); takes no room
// while the guard is off.
ListItem {
    id: root
    objectName: "proxyGuardIntervalItem"
    readonly property ConfigCellBinding duration: ConfigSettings.binding("proxyGuardDuration")
    visible: ConfigSettings.binding("proxyGuard").value === true
    kind: "input"
    leadingIcon: "qrc:/qt/qml/Dravik/Config/icons/shield.svg"
    text: L10n.proxyGuardInterval
    subtitle: L10n.fmt.secondsCount(Number(duration.value))
    value: String(duration.value)
    suffixText: L10n.seconds
    resetValue: "30"
    validator: function(text) { return ConfigSettings.guardIntervalError(text) }
    onSubmitted: function(text) { if (text !== undefined) root.duration.write(text) }
}
