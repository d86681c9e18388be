import QtQuick
import Dravik.Widgets
import Dravik.Login

// The mobile form card: at most 400 wide (90 % of the window below that),
// the title, the subtitle and the form.
Rectangle {
    id: root

    property string title: ""
    property string subtitle: ""
    property real windowWidth: 400
    default property alias content: body.data

    width: Math.min(windowWidth * 0.9, 400)
    implicitHeight: column.implicitHeight + 48
    radius: 20
    color: Theme.dark ? Theme.colors.surface : AuthKit.white()
    border.width: 1
    border.color: Theme.alpha(Theme.colors.shadow, 0.06)

    Column {
        id: column
        x: 24
        y: 24
        width: parent.width - 48
        spacing: 0
        Text {
            width: parent.width
            text: root.title
            font.pixelSize: 22 * Theme.textScale
            font.bold: true
            color: Theme.colors.primary
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Item { width: 1; height: 6 }
        Text {
            width: parent.width
            text: root.subtitle
            font: Theme.bodyMedium
            color: Theme.colors.onSurfaceVariant
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Item { width: 1; height: 20 }
        Column {
            id: body
            width: parent.width
        }
    }
}
