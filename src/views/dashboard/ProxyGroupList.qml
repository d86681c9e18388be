import QtQuick
import QtQuick.Controls
import Dravik.Widgets

// A minimal list of groups and their proxies, standing in for the proxies
// view until that view exists; `groups` is [{name, now, proxies: [{name,
// delayText, delayColor}]}] as the sheet's model gives it.
ListView {
    id: root

    property var groups: []
    signal proxySelected(string group, string proxy)

    clip: true
    model: root.groups
    spacing: 8
    topMargin: 8
    bottomMargin: 8
    delegate: Column {
        id: group
        required property var modelData
        width: root.width
        Text {
            x: 16
            text: group.modelData.name
            font: Theme.titleSmall
            color: Theme.colors.onSurfaceVariant
            bottomPadding: 4
        }
        Repeater {
            model: group.modelData.proxies
            delegate: ItemDelegate {
                id: row
                required property var modelData
                width: root.width
                height: 44
                onClicked: root.proxySelected(group.modelData.name, row.modelData.name)
                background: Rectangle {
                    anchors.fill: parent
                    anchors.leftMargin: 12
                    anchors.rightMargin: 12
                    radius: 12
                    color: row.modelData.name === group.modelData.now ? Theme.colors.secondaryContainer : Theme.colors.surfaceContainerLow
                }
                contentItem: Item {
                    EmojiText {
                        x: 16
                        anchors.verticalCenter: parent.verticalCenter
                        plainText: row.modelData.name
                        font: Theme.bodyMedium
                        color: Theme.colors.onSurface
                    }
                    Text {
                        anchors.right: parent.right
                        anchors.rightMargin: 16
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.modelData.delayText
                        font: Theme.labelMedium
                        color: row.modelData.delayColor
                    }
                }
            }
        }
    }
}
