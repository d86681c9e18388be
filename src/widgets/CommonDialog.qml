import QtQuick
import QtQuick.Controls
import Dravik.Widgets

// The frame of every dialog: title, content in a box as wide as the view less
// 40 (at most 300) and at most min(view height - 40, 500) high (scrolling
// unless childScrolls), and the buttons at the bottom.
AppShape {
    id: root

    property string title: ""
    property bool childScrolls: false
    default property alias contentData: holder.data
    property alias actions: actionRow.data
    property real contentLeftPadding: 24
    property real contentRightPadding: 24
    property real contentTopPadding: 16
    property real contentBottomPadding: 8

    readonly property OverlayHost host: Overlays.nearest(root)
    readonly property real viewWidth: host ? host.width : 1000
    readonly property real viewHeight: host ? host.height : 800
    readonly property real contentWidth: Overlays.dialogContentWidth(viewWidth)
    readonly property real contentMaxHeight: Overlays.dialogContentMaxHeight(viewHeight)
    readonly property alias contentBox: box

    radius: Theme.dialogRadius
    color: Theme.colors.surfaceContainerHigh
    implicitWidth: contentWidth + contentLeftPadding + contentRightPadding
    implicitHeight: column.implicitHeight

    Column {
        id: column
        width: parent.width
        Text {
            x: 24
            width: parent.width - 48
            topPadding: 24
            text: root.title
            font: Theme.titleLarge
            color: Theme.colors.onSurface
            wrapMode: Text.Wrap
        }
        Item {
            width: parent.width
            height: box.height + root.contentTopPadding + root.contentBottomPadding
            Flickable {
                id: box
                x: root.contentLeftPadding
                y: root.contentTopPadding
                width: root.contentWidth
                height: Math.min(holder.implicitHeight, root.contentMaxHeight)
                contentHeight: holder.implicitHeight
                interactive: !root.childScrolls && contentHeight > height
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                Item {
                    id: holder
                    width: box.width
                    implicitHeight: childrenRect.height
                }
            }
        }
        Item {
            width: parent.width
            height: actionRow.children.length > 0 ? actionRow.implicitHeight + 24 : 16
            Row {
                id: actionRow
                anchors.right: parent.right
                anchors.rightMargin: 24
                y: 4
                spacing: 8
            }
        }
    }
}
