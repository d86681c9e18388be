import QtQuick
import Dravik.Widgets
import Dravik.Dashboard

// The options sheet of a switch card: the kit's settings rows the dashboard
// lists for it (Dashboard.switchRows), each showing and writing its value.
Column {
    id: root

    // "tun", "systemProxy" or "vpn".
    property string kind: "tun"

    Repeater {
        model: Dashboard.switchRows(root.kind)
        delegate: ListItem {
            id: row
            required property var modelData
            required property int index
            objectName: "switchRow_" + modelData.key
            width: root.width
            text: modelData.label
            kind: modelData.control === "open" ? "plain" : modelData.control
            isOn: Dashboard.switchValues[modelData.key] === true
            options: modelData.control === "options" ? Dashboard.tunStackNames : []
            value: Dashboard.switchValues[modelData.key]
            onToggled: value => Dashboard.setSwitchValue(modelData.key, value)
            onChosen: value => { if (value !== undefined) Dashboard.setSwitchValue(modelData.key, value) }
        }
    }
}
