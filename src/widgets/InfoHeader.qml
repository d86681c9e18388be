import QtQuick
import Dravik.Widgets

// A card's header: icon, label (three lines, then cut with a tooltip) and the
// actions row.
Item {
    id: root

    property string label: ""
    property string icon: ""
    property ColorScheme colors: Theme.colors
    property real inset: 16
    property real bottomInset: inset
    default property alias actions: actionRow.data
    readonly property bool hasActions: actionRow.children.length > 0

    implicitWidth: row.implicitWidth + 2 * inset
    implicitHeight: row.implicitHeight + (hasActions ? inset - 8 : inset) + Math.max(0, hasActions ? bottomInset - 8 : bottomInset)

    Row {
        id: row
        x: root.inset
        y: root.hasActions ? root.inset - 8 : root.inset
        width: root.width - 2 * root.inset
        spacing: 8
        SvgIcon {
            id: iconItem
            visible: root.icon.length > 0
            anchors.verticalCenter: parent.verticalCenter
            width: 24
            height: 24
            source: root.icon
            color: root.colors.onSurfaceVariant
        }
        TooltipText {
            anchors.verticalCenter: parent.verticalCenter
            width: row.width - (iconItem.visible ? iconItem.width + 8 : 0) - (root.hasActions ? actionBox.width + 8 : 0)
            text: root.label
            font: Theme.titleSmall
            color: root.colors.onSurfaceVariant
            // A long label wraps (up to three lines) before it is cut.
            maximumLineCount: 3
        }
        Item {
            id: actionBox
            visible: root.hasActions
            width: actionRow.implicitWidth
            height: Theme.titleSmallHeight + 16
            Row {
                id: actionRow
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
            }
        }
    }
}
