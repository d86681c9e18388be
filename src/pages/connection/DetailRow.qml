import QtQuick
import QtQuick.Controls
import Dravik.Widgets

// One label and value of the detail, 16 apart and top-aligned; the value is
// right-aligned and wraps. A tap copies the value (not on the chains row).
ItemDelegate {
    id: root

    property string label: ""
    property string value: ""
    property var chains: []
    property bool showsChains: false
    property bool first: false
    property bool last: false
    signal copyRequested(string value)

    objectName: "detailRow_" + label
    padding: 0
    implicitHeight: Math.max(labelText.implicitHeight, showsChains ? chips.implicitHeight : valueText.implicitHeight) + 24
    onClicked: if (!showsChains) root.copyRequested(root.value)

    background: Rectangle {
        color: Theme.colors.surfaceContainer
        radius: root.first || root.last ? 12 : 4
        anchors.fill: parent
        anchors.bottomMargin: root.last ? 0 : 2
    }

    Label {
        id: labelText
        x: 16
        y: 12
        width: Math.min(implicitWidth, root.width * 0.4)
        text: root.label
        font: Theme.bodyMedium
        color: Theme.colors.onSurface
        wrapMode: Text.Wrap
    }
    Label {
        id: valueText
        objectName: "value"
        visible: !root.showsChains
        x: labelText.x + labelText.width + 16
        y: 12
        width: root.width - x - 16
        text: root.value
        font: Theme.bodyMedium
        color: Theme.colors.onSurfaceVariant
        horizontalAlignment: Text.AlignRight
        wrapMode: Text.WrapAnywhere
    }
    // The chips in chain order, wrapping inside the row's room (6 apart, runs
    // 4 apart), each run aligned to the end; a chip wider than the room is
    // cut to it with an ellipsis.
    Item {
        id: chips
        objectName: "chainChips"
        visible: root.showsChains
        readonly property real room: Math.max(0, root.width - labelText.x - labelText.width - 32)
        // [{x, y}] by chip, and the height of all runs.
        property var places: []
        property real runsHeight: 0
        function relayout() {
            const out = []
            let top = 0
            let first = 0
            while (first < chipRepeater.count) {
                // One run: as many chips as fit, at least one.
                let used = 0
                let last = first
                let height = 0
                for (; last < chipRepeater.count; ++last) {
                    const chip = chipRepeater.itemAt(last)
                    const w = chip ? chip.width : 0
                    const next = last === first ? w : used + 6 + w
                    if (last > first && next > room)
                        break
                    used = next
                    height = Math.max(height, chip ? chip.height : 0)
                }
                let left = room - used
                for (let i = first; i < last; ++i) {
                    const chip = chipRepeater.itemAt(i)
                    out.push({ x: left, y: top })
                    left += (chip ? chip.width : 0) + 6
                }
                top += height + 4
                first = last
            }
            places = out
            runsHeight = Math.max(0, top - 4)
        }
        implicitHeight: runsHeight
        width: room
        height: runsHeight
        x: root.width - 16 - width
        y: 12
        onRoomChanged: relayout()
        Repeater {
            id: chipRepeater
            model: root.chains
            onCountChanged: Qt.callLater(chips.relayout)
            delegate: MetaChip {
                required property string modelData
                required property int index
                objectName: "chainChip_" + index
                label: modelData
                width: Math.min(implicitWidth, chips.room)
                x: chips.places[index] ? chips.places[index].x : 0
                y: chips.places[index] ? chips.places[index].y : 0
                onWidthChanged: Qt.callLater(chips.relayout)
                onHeightChanged: Qt.callLater(chips.relayout)
            }
        }
    }
}
