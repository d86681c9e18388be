import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.RichText
import Dravik.Notice

// The dashboard's notice pop-up: the title (wrapping), a divider and the
// rendered content, scrolling inside at most 80 % of the view's height and
// 80 % of its width (never wider than 800), with a round close button
// floating over the bottom-right corner.
Rectangle {
    id: root

    required property string title
    required property string content

    objectName: "noticeDialog"
    readonly property OverlayHost host: Overlays.nearest(root)
    property real viewWidth: host ? host.width : (parent ? parent.width : 1000)
    property real viewHeight: host ? host.height : (parent ? parent.height : 800)
    readonly property real maxWidth: Math.min(viewWidth * 0.8, 800)
    readonly property real maxHeight: viewHeight * 0.8

    implicitWidth: maxWidth
    implicitHeight: Math.min(header.height + 1 + scroller.contentHeight, maxHeight)
    width: implicitWidth
    height: implicitHeight
    radius: 12
    color: Theme.colors.surface

    function close() { Overlays.safeNestedPop(root) }

    Row {
        id: header
        x: 24
        width: parent.width - 48
        topPadding: 20
        bottomPadding: 12
        spacing: 8
        SvgIcon {
            id: bell
            width: 24; height: 24
            source: "qrc:/qt/qml/Dravik/Notice/icons/notifications_active.svg"
            color: Theme.colors.primary
        }
        Text {
            objectName: "dialogTitle"
            width: header.width - bell.width - header.spacing
            text: root.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: Theme.titleLarge.family
            font.pixelSize: Theme.titleLarge.pixelSize
            font.weight: Font.Bold
            color: Theme.colors.onSurface
        }
    }
    Rectangle {
        id: divider
        anchors.top: header.bottom
        width: parent.width
        height: 1
        color: Theme.colors.outlineVariant
    }
    Flickable {
        id: scroller
        objectName: "dialogContent"
        anchors.top: divider.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        clip: true
        contentWidth: width
        contentHeight: 8 + rich.height + 24 + 60
        boundsBehavior: Flickable.StopAtBounds
        interactive: contentHeight > height
        ScrollBar.vertical: CommonScrollBar {}
        RichHtmlView {
            id: rich
            objectName: "dialogRichText"
            x: 24
            y: 8
            width: scroller.width - 48
            dialog: true
            baseColor: root.color
            html: NoticeText.prepare(root.content)
        }
    }
    Rectangle {
        objectName: "dialogClose"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        width: 40; height: 40
        radius: 20
        color: Theme.colors.surface
        border.width: 0.5
        border.color: Theme.alpha(Theme.colors.outlineVariant, 0.2)
        SvgIcon {
            anchors.centerIn: parent
            width: 20; height: 20
            source: "qrc:/qt/qml/Dravik/Notice/icons/close_rounded.svg"
            color: Theme.alpha(Theme.colors.onSurface, 0.7)
        }
        TapHandler { onTapped: root.close() }
        HoverHandler { cursorShape: Qt.PointingHandCursor }
    }
}
