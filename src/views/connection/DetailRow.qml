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
    // The chips in chain order, aligned to the end, wrapping when too wide.
    Row {
        id: chipsMeasure
        visible: false
        spacing: 6
        Repeater {
            model: root.chains
            delegate: MetaChip {
                required property string modelData
                label: modelData
            }
        }
    }
    Flow {
        id: chips
        visible: root.showsChains
        readonly property real room: root.width - labelText.x - labelText.width - 32
        width: Math.min(room, chipsMeasure.implicitWidth)
        x: root.width - 16 - width
        y: 12
        spacing: 6
        Repeater {
            model: root.chains
            delegate: MetaChip {
                required property string modelData
                label: modelData
            }
        }
    }
}
