import QtQuick
import Dravik.Widgets
import Dravik.Login

// The brand over the mobile form card: optional icon disc, the product name
// and a subtitle, in the foreground colour over the header colour.
Column {
    id: root

    property string icon: ""
    property string title: "Dravik"
    property string subtitle: ""
    property bool showTitle: true
    readonly property color headerColor: (AuthKit.seed, AuthKit.headerColor(Theme.colors.primary, Theme.dark))
    readonly property color foreground: AuthKit.needsLightForeground(headerColor) ? AuthKit.white() : Theme.colors.primary

    spacing: 0
    Rectangle {
        visible: root.icon !== ""
        anchors.horizontalCenter: parent.horizontalCenter
        width: 88
        height: 88
        radius: 44
        color: Theme.alpha(root.foreground, 0.18)
        border.width: 1.5
        border.color: Theme.alpha(root.foreground, 0.35)
        SvgIcon {
            anchors.centerIn: parent
            width: 44
            height: 44
            source: root.icon !== "" ? AuthKit.icon(root.icon) : ""
            color: root.foreground
        }
    }
    Item {
        visible: root.icon !== "" && (root.showTitle || root.subtitle !== "")
        width: 1
        height: 12
    }
    Text {
        visible: root.showTitle
        anchors.horizontalCenter: parent.horizontalCenter
        text: root.title
        font.pixelSize: 28 * Theme.textScale
        font.bold: true
        font.letterSpacing: 1
        color: root.foreground
    }
    Item {
        visible: root.showTitle && root.subtitle !== ""
        width: 1
        height: 6
    }
    Text {
        visible: root.subtitle !== ""
        width: Math.min(implicitWidth, root.parent ? root.parent.width - 32 : implicitWidth)
        anchors.horizontalCenter: parent.horizontalCenter
        text: root.subtitle
        font.pixelSize: 14 * Theme.textScale
        color: Theme.alpha(root.foreground, 0.88)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
    }
}
