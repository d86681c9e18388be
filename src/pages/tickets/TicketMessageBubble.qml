import QtQuick
import QtQuick.Controls
import Dravik.Widgets

// One message: the text in a bubble with 8-pixel corners and its time under
// it; the user's own at the end side on the primary container colour, the
// service side's at the start side on the surface container colour.
Item {
    id: root

    required property int index
    required property string text
    required property string timeText
    required property bool isMe

    objectName: "messageBubble" + index
    implicitHeight: column.implicitHeight + 17

    // A thin divider between messages.
    Rectangle {
        visible: root.index > 0
        width: parent.width
        height: 1
        color: Theme.colors.outlineVariant
    }

    Column {
        id: column
        y: 9
        width: Math.min(parent.width * 0.8, Math.max(bubbleText.implicitWidth + 24, timeLabel.implicitWidth))
        x: root.isMe === (Qt.application.layoutDirection === Qt.LeftToRight) ? parent.width - width : 0
        spacing: 4
        Rectangle {
            objectName: "bubble"
            width: parent.width
            height: bubbleText.implicitHeight + 20
            radius: 8
            color: root.isMe ? Theme.colors.primaryContainer : Theme.colors.surfaceContainerHigh
            Text {
                id: bubbleText
                x: 12; y: 10
                width: parent.width - 24
                text: root.text
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Theme.bodyMedium
                color: root.isMe ? Theme.colors.onPrimaryContainer : Theme.colors.onSurface
            }
        }
        Text {
            id: timeLabel
            objectName: "messageTime"
            anchors.right: root.isMe ? parent.right : undefined
            text: root.timeText
            font: Theme.labelSmall
            color: Theme.colors.onSurfaceVariant
        }
    }
}
