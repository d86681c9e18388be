import QtQuick
import Dravik.Widgets

// One tile of the subscription card: a caption row (icon, label) above a
// bold one-line value; both lines elide and may align to the right end.
Rectangle {
    id: root

    property url icon
    property string label
    property string value
    property color valueColor: Theme.colors.onSurface
    property bool alignEnd: false

    implicitHeight: column.implicitHeight + 16
    radius: 10
    color: Theme.alpha(Theme.colors.onSurface, Theme.dark ? 0.05 : 0.03)
    border.width: 1
    border.color: Theme.alpha(Theme.colors.outlineVariant, Theme.dark ? 0.25 : 0.35)

    Column {
        id: column
        x: 10
        y: 8
        width: parent.width - 20
        spacing: 3
        Row {
            spacing: 3
            anchors.right: root.alignEnd ? parent.right : undefined
            width: Math.min(implicitWidth, parent.width)
            SvgIcon {
                id: glyph
                anchors.verticalCenter: parent.verticalCenter
                width: 14; height: 14
                source: root.icon
                color: Theme.colors.onSurfaceVariant
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, column.width - glyph.width - 3)
                text: root.label
                elide: Text.ElideRight
                maximumLineCount: 1
                font: Theme.labelSmall
                color: Theme.colors.onSurfaceVariant
            }
        }
        Text {
            objectName: "tileValue"
            width: parent.width
            horizontalAlignment: root.alignEnd ? Text.AlignRight : Text.AlignLeft
            text: root.value
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: Theme.titleSmall.pixelSize
            font.weight: Font.Bold
            color: root.valueColor
        }
    }
}
