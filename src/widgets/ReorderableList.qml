import QtQuick
import QtQuick.Controls
import Dravik.Widgets

// The rows of an input page: selectable, check box on each row, long press
// and drag to move a row (the model's move(from, to)).
ListView {
    id: root

    property var titleOf: function(text) { return text }
    property var subtitleOf: null
    property bool readOnly: false
    // Lines a row's title may take; a cut title shows whole in a tooltip
    // while the pointer is over it.
    property int titleMaxLines: 1
    signal rowTapped(int id)

    leftMargin: 16
    rightMargin: 16
    topMargin: 16
    bottomMargin: 80
    clip: true
    spacing: 2
    interactive: dragged < 0
    property int dragged: -1

    delegate: Item {
        id: row
        required property int index
        required property int rowId
        required property string text
        required property string value
        required property bool selected
        required property int position
        width: ListView.view.width - 32
        height: tile.implicitHeight
        z: root.dragged === index ? 2 : 1

        AppShape {
            id: tile
            objectName: "row" + row.index
            width: parent.width
            implicitHeight: Math.max(56, texts.implicitHeight + 16)
            height: implicitHeight
            radius: row.position === ItemPosition.Middle ? 4 : 12
            color: row.selected ? Theme.colors.secondaryContainer : Theme.colors.surfaceContainer
            scale: root.dragged === row.index ? 1.02 : 1
            Column {
                id: texts
                x: 16
                width: parent.width - 72
                anchors.verticalCenter: parent.verticalCenter
                Text {
                    id: title
                    objectName: "title" + row.index
                    width: parent.width
                    text: root.titleOf(row.text)
                    font: Theme.bodyLarge
                    color: Theme.colors.onSurface
                    elide: Text.ElideRight
                    maximumLineCount: root.titleMaxLines
                    wrapMode: root.titleMaxLines > 1 ? Text.WrapAtWordBoundaryOrAnywhere : Text.NoWrap
                    ToolTip.text: text
                    ToolTip.visible: truncated && titleHover.hovered && root.dragged < 0
                    HoverHandler { id: titleHover }
                }
                Text {
                    width: parent.width
                    visible: root.subtitleOf !== null
                    text: root.subtitleOf ? root.subtitleOf(row.value) : ""
                    font: Theme.bodyMedium
                    color: Theme.colors.onSurfaceVariant
                    elide: Text.ElideRight
                }
            }
            CommonCheckBox {
                objectName: "check" + row.index
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                visible: !root.readOnly
                value: row.selected
                onChanged: root.model.toggleSelected(row.rowId)
            }
            MouseArea {
                anchors.fill: parent
                anchors.rightMargin: 56
                enabled: !root.readOnly
                property real startY: 0
                onClicked: root.rowTapped(row.rowId)
                onPressAndHold: function(mouse) { root.dragged = row.index; startY = mouse.y }
                onPositionChanged: function(mouse) {
                    if (root.dragged !== row.index)
                        return
                    tile.y = mouse.y - startY
                }
                onReleased: {
                    if (root.dragged !== row.index)
                        return
                    const step = tile.height + root.spacing
                    const target = Math.max(0, Math.min(root.count - 1, row.index + Math.round(tile.y / step)))
                    tile.y = 0
                    root.dragged = -1
                    root.model.move(row.index, target)
                }
            }
        }
    }
}
