import QtQuick
import QtQuick.Layouts
import Dravik.Widgets

// A row of a grouped list: a filled card whose corners round (24) only at
// the group's ends, with a divider under every row but the last. As the
// copy of a dragged row it is a plain rectangle without a tap or divider.
CommonCard {
    id: root

    property string title: ""
    property string subtitle: ""
    // ItemPosition of the row in its group; None: the nearest
    // ItemPositionProvider's, none outside any group.
    property int itemPosition: ItemPosition.None
    // The lifted copy of a dragged row (inside a DragProxyDecorator).
    property bool isDragProxy: false
    property int providedPosition: ItemPosition.None
    readonly property int effectivePosition: itemPosition !== ItemPosition.None ? itemPosition : providedPosition
    property real leftContentPadding: 16
    property real rightContentPadding: 16
    property real minVerticalPadding: 6
    property real horizontalTitleGap: 16
    property Component trailing: null
    signal tapped()

    readonly property bool firstRow: effectivePosition === ItemPosition.Start || effectivePosition === ItemPosition.StartAndEnd
    readonly property bool lastRow: effectivePosition === ItemPosition.End || effectivePosition === ItemPosition.StartAndEnd
    readonly property real topRadius: isDragProxy ? 0 : firstRow ? 24 : 0
    readonly property real bottomRadius: isDragProxy ? 0 : lastRow ? 24 : 0
    readonly property bool hasDivider: !isError && !isDragProxy && !lastRow

    function findSurroundings() {
        let provided = false
        for (let item = parent; item; item = item.parent) {
            if (item.dragProxyDecorator === true)
                isDragProxy = true
            if (item.itemPositionProvider === true && !provided) {
                const provider = item
                providedPosition = Qt.binding(() => provider.position)
                provided = true
            }
        }
    }
    Component.onCompleted: findSurroundings()

    type: CardType.Filled
    interactive: !isDragProxy
    onClicked: root.tapped()
    radius: 0
    background: AppShape {
        radius: 0
        topLeftRadius: root.topRadius
        topRightRadius: root.topRadius
        bottomLeftRadius: root.bottomRadius
        bottomRightRadius: root.bottomRadius
        color: root.look.background
        borderColor: root.look.border
        borderWidth: root.look.borderWidth
    }

    Item {
        width: root.width
        implicitHeight: Math.max(54, tile.implicitHeight + 2 * root.minVerticalPadding)
        height: implicitHeight
        RowLayout {
            id: tile
            x: root.leftContentPadding
            width: parent.width - root.leftContentPadding - root.rightContentPadding
            anchors.verticalCenter: parent.verticalCenter
            spacing: root.horizontalTitleGap
            Column {
                Layout.fillWidth: true
                Text {
                    width: parent.width
                    text: root.title
                    font: Theme.bodyLarge
                    color: root.isError ? root.colors.error : root.colors.onSurface
                    elide: Text.ElideRight
                }
                Text {
                    visible: root.subtitle.length > 0
                    width: parent.width
                    text: root.subtitle
                    font: Theme.bodyMedium
                    color: root.colors.onSurfaceVariant
                    elide: Text.ElideRight
                }
            }
            Loader {
                active: root.trailing !== null
                sourceComponent: root.trailing
            }
        }
        Rectangle {
            objectName: "divider"
            visible: root.hasDivider
            x: 14
            width: parent.width - 28
            height: 1
            anchors.bottom: parent.bottom
            color: root.colors.outlineVariant
        }
    }
}
