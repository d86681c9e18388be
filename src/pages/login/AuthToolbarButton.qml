import QtQuick
import Dravik.Widgets
import Dravik.Login

// The backdrop of a toolbar button: translucent white on the desktop
// picture; on mobile white over a dark header or the surface colour.
Item {
    id: root

    property bool desktop: true
    default property alias content: holder.data
    readonly property color headerColor: (AuthKit.seed, AuthKit.headerColor(Theme.colors.primary, Theme.dark))
    readonly property bool lightForeground: AuthKit.needsLightForeground(headerColor)
    readonly property color foreground: desktop ? AuthKit.white() : AuthKit.mobileForeground(headerColor, Theme.colors.primary)

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Rectangle {
        anchors.fill: parent
        anchors.topMargin: 2
        anchors.bottomMargin: -2
        radius: 12
        color: AuthKit.black(root.desktop || root.lightForeground ? 0.10 : 0.06)
    }
    Rectangle {
        anchors.fill: parent
        radius: 12
        color: root.desktop ? AuthKit.white(0.20) : (root.lightForeground ? AuthKit.white(0.22) : Theme.alpha(Theme.colors.surface, 0.92))
    }
    Item {
        id: holder
        anchors.fill: parent
    }
}
