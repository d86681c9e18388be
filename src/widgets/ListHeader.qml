import QtQuick
import Dravik.Widgets

// The heading above a group of rows: title (label-large, 80 % on-surface-
// variant, weight 600, at most 2 lines), optional subtitle and actions.
Item {
    id: root

    property string title: ""
    property string subtitle: ""
    property alias actions: actionRow.data
    property bool isFirst: false
    readonly property real paddingFactor: Overlays.listHeaderPaddingFactor(Theme.textScale)

    implicitHeight: Math.max(texts.implicitHeight, actionRow.implicitHeight) + (isFirst ? 8 : 24) * paddingFactor + 8 * paddingFactor
    implicitWidth: 200

    Column {
        id: texts
        x: 16 * root.paddingFactor
        y: (root.isFirst ? 8 : 24) * root.paddingFactor
        width: parent.width - x - 8 * root.paddingFactor - actionRow.width - (actionRow.children.length > 0 ? 12 : 0)
        Text {
            width: parent.width
            text: root.title
            font.family: Theme.labelLarge.family
            font.pixelSize: Theme.labelLarge.pixelSize
            font.weight: Font.DemiBold
            color: Theme.alpha(Theme.colors.onSurfaceVariant, 0.8)
            maximumLineCount: 2
            wrapMode: Text.Wrap
            elide: Text.ElideRight
        }
        Text {
            width: parent.width
            visible: root.subtitle !== ""
            text: root.subtitle
            font: Theme.bodySmall
            color: Theme.colors.outline
            wrapMode: Text.Wrap
        }
    }
    Row {
        id: actionRow
        anchors.right: parent.right
        anchors.rightMargin: 8 * root.paddingFactor
        y: root.subtitle === "" ? texts.y + (texts.height - height) / 2 : texts.y
        spacing: 4
    }
}
