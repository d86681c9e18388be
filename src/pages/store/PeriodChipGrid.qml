import QtQuick
import Dravik.Widgets

// The period chips of a card: 4 a row from 280 wide (else 3, or 2 when the
// longest label needs it), 8 apart; the chosen one tinted with a check at
// its top-right corner.
Item {
    id: root
    objectName: "periodChipGrid"
    required property var options
    property int selectedIndex: 0
    signal chosen(int index)

    // Fewer columns when the longest label would not fit a chip (a long
    // language): the chips grow rather than cut it.
    readonly property real widestLabel: {
        let widest = 0
        for (let i = 0; i < options.length; ++i)
            widest = Math.max(widest, labelMetrics.advanceWidth(options[i].label))
        return Math.ceil(widest)
    }
    function fits(n) { return (width - (n - 1) * 8) / n - 16 >= widestLabel }
    readonly property int columns: width >= 280 && fits(4) ? 4 : fits(3) ? 3 : 2
    readonly property real chipWidth: (width - (columns - 1) * 8) / columns
    readonly property int rows: Math.ceil(options.length / columns)
    implicitHeight: rows > 0 ? rows * 30 + (rows - 1) * 8 : 0

    FontMetrics {
        id: labelMetrics
        font.pixelSize: 12
        font.weight: Font.DemiBold
    }

    Repeater {
        model: root.options
        Rectangle {
            id: chip
            required property var modelData
            required property int index
            readonly property bool chosen: index === root.selectedIndex
            objectName: "periodChip" + index
            x: (index % root.columns) * (root.chipWidth + 8)
            y: Math.floor(index / root.columns) * 38
            width: root.chipWidth
            height: 30
            radius: 8
            color: chosen ? Theme.alpha(Theme.colors.primary, Theme.dark ? 0.18 : 0.08) : Theme.colors.surface
            border.width: chosen ? 1.5 : 1
            border.color: chosen ? Theme.colors.primary : Theme.alpha(Theme.colors.outlineVariant, 0.45)
            Behavior on color { ColorAnimation { duration: Theme.reducedMotion ? 0 : 180 } }
            Behavior on border.color { ColorAnimation { duration: Theme.reducedMotion ? 0 : 180 } }

            Text {
                anchors.fill: parent
                anchors.leftMargin: 8
                anchors.rightMargin: 8
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: chip.modelData.label
                elide: Text.ElideRight
                // Two columns and still too long: a little smaller.
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 9
                font.pixelSize: 12
                font.weight: chip.chosen ? Font.DemiBold : Font.Medium
                color: chip.chosen ? Theme.colors.primary : Theme.colors.onSurfaceVariant
            }
            SvgIcon {
                visible: chip.chosen
                x: chip.width - 12
                y: -4
                width: 14; height: 14
                source: "qrc:/qt/qml/Dravik/Store/icons/check_circle.svg"
                color: Theme.colors.primary
            }
            TapHandler { onTapped: root.chosen(chip.index) }
        }
    }
}
