import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dravik.Widgets
import Dravik.Tickets

// The conversation's header: the subject in large bold text with the status
// chip, the priority chip tinted by level and the creation time.
Rectangle {
    id: root

    required property TicketDetailModel model

    objectName: "ticketHeaderCard"
    implicitHeight: column.implicitHeight + 32
    radius: 12
    color: Theme.colors.surfaceContainerLow
    border.width: 1
    border.color: Theme.colors.outlineVariant

    ColumnLayout {
        id: column
        x: 16; y: 16
        width: parent.width - 32
        spacing: 12
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Text {
                objectName: "headerSubject"
                Layout.fillWidth: true
                text: root.model.subject
                textFormat: Text.PlainText
                font.family: Theme.titleLarge.family
                font.pixelSize: Theme.titleLarge.pixelSize
                font.bold: true
                color: Theme.colors.onSurface
                wrapMode: Text.Wrap
            }
            Rectangle {
                objectName: "headerStatusChip"
                Layout.alignment: Qt.AlignTop
                implicitWidth: statusLabel.implicitWidth + 16
                implicitHeight: 24
                radius: 6
                color: root.model.isOpen ? Theme.colors.primaryContainer : Theme.colors.surfaceContainerHighest
                Text {
                    id: statusLabel
                    anchors.centerIn: parent
                    text: root.model.statusText
                    font: Theme.labelSmall
                    color: root.model.isOpen ? Theme.colors.onPrimaryContainer : Theme.colors.onSurfaceVariant
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Rectangle {
                objectName: "headerPriorityChip"
                implicitWidth: priorityLabel.implicitWidth + 16
                implicitHeight: 24
                radius: 6
                color: root.model.levelTint === 2 ? Theme.colors.errorContainer
                     : root.model.levelTint === 1 ? Theme.colors.secondaryContainer : Theme.colors.surfaceContainerHighest
                Text {
                    id: priorityLabel
                    anchors.centerIn: parent
                    text: root.model.priorityText
                    font: Theme.labelSmall
                    color: Theme.colors.onSurface
                }
            }
            Item { Layout.fillWidth: true }
            Text {
                objectName: "headerCreated"
                text: root.model.createdText
                font: Theme.bodySmall
                color: Theme.colors.onSurfaceVariant
            }
        }
    }
}
