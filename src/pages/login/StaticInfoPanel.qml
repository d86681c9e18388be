import QtQuick
import Dravik.Widgets
import Dravik.Login

// The desktop layout's decoration: a large translucent circle with an icon
// and a white title below.
Column {
    id: root

    property string icon: "shield"
    property string title: "Dravik"

    spacing: 20
    Rectangle {
        anchors.horizontalCenter: parent.horizontalCenter
        width: 150
        height: 150
        radius: 75
        color: AuthKit.white(0.12)
        border.width: 1.5
        border.color: AuthKit.white(0.25)
        SvgIcon {
            anchors.centerIn: parent
            width: 72
            height: 72
            source: AuthKit.icon(root.icon)
            color: AuthKit.white()
        }
    }
    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        text: root.title
        font.pixelSize: 30 * Theme.textScale
        font.bold: true
        font.letterSpacing: 1
        color: AuthKit.white()
    }
}
