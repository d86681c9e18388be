import QtQuick
import QtQuick.Controls
import Dravik.Widgets

// One log line: the masked payload in its level's colour, the level chip
// (a tap filters the page to that level) and the time. A tap on the row
// opens the line's details.
Item {
    id: root

    required property int index
    required property string payload
    required property string level
    required property string colorRole
    required property string dateTime
    signal opened(int row)

    implicitHeight: column.implicitHeight + 16
    width: ListView.view ? ListView.view.width : implicitWidth

    MouseArea {
        anchors.fill: parent
        onClicked: root.opened(root.index)
    }

    Column {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 6

        TextEdit {
            objectName: "logPayload"
            width: parent.width
            text: root.payload
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            font: Theme.bodyLarge
            color: root.colorRole !== "" ? Theme.colors[root.colorRole] : Theme.colors.onSurface
            // The text takes presses for its selection: a tap (no drag) on
            // it still opens the details, as on the rest of the row.
            TapHandler {
                objectName: "logPayloadTap"
                gesturePolicy: TapHandler.DragThreshold
                onTapped: root.opened(root.index)
            }
        }
        Item {
            width: parent.width
            height: Math.max(chip.height, time.implicitHeight)
            CommonChip {
                id: chip
                objectName: "logLevelChip"
                label: root.level
                pressable: true
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                onPressed: {
                    const state = Scaffolds.of(root)
                    if (state)
                        state.addKeyword(root.level)
                }
            }
            Text {
                id: time
                anchors.left: chip.right
                anchors.leftMargin: 8
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                horizontalAlignment: Text.AlignRight
                elide: Text.ElideRight
                maximumLineCount: 1
                text: root.dateTime
                font: Theme.bodySmall
                color: Theme.colors.onSurfaceVariant
            }
        }
    }
}
