import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dravik.Widgets

// One ticket of the list: a strip tinted by level with the priority and the
// creation time, the subject with the new-reply dot, the status chip (a
// finished ticket) or the close button (an open one), and the last message.
// A tap anywhere but the button opens the ticket.
Rectangle {
    id: root

    required property int index
    required property var ticketId
    required property string subject
    required property string priorityText
    required property int tint
    required property string statusText
    required property bool isOpen
    required property string createdText
    required property string lastMessage
    required property bool newReply
    // A close request of the page runs (one for all tickets).
    property bool closing: false

    signal opened()
    signal closeClicked()

    objectName: "ticketCard" + index
    implicitHeight: content.implicitHeight
    radius: 12
    color: Theme.colors.surfaceContainerLow
    border.width: 1
    border.color: Theme.colors.outlineVariant
    clip: true

    readonly property color tintColor: tint === 2 ? Theme.colors.errorContainer
                                     : tint === 1 ? Theme.colors.secondaryContainer : Theme.colors.primaryContainer

    MouseArea {
        objectName: "cardTapArea"
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.opened()
    }

    ColumnLayout {
        id: content
        width: parent.width
        spacing: 0
        Rectangle {
            objectName: "levelStrip"
            Layout.fillWidth: true
            Layout.preferredHeight: 36
            color: Theme.alpha(root.tintColor, 0.5)
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                spacing: 6
                SvgIcon {
                    Layout.preferredWidth: 16
                    Layout.preferredHeight: 16
                    source: "qrc:/qt/qml/Dravik/Tickets/icons/support.svg"
                    color: Theme.colors.onSurfaceVariant
                }
                Text {
                    objectName: "priorityText"
                    text: root.priorityText
                    font: Theme.labelMedium
                    color: Theme.colors.onSurface
                }
                Item { Layout.fillWidth: true }
                Text {
                    text: root.createdText
                    font: Theme.labelSmall
                    color: Theme.colors.onSurfaceVariant
                }
            }
        }
        RowLayout {
            id: subjectRow
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.topMargin: 10
            spacing: 6
            Text {
                objectName: "subjectText"
                // As wide as its text, shrinking (with an ellipsis) before the trailing controls do.
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                Layout.maximumWidth: implicitWidth
                text: root.subject
                textFormat: Text.PlainText
                font.family: Theme.titleMedium.family
                font.pixelSize: Theme.titleMedium.pixelSize
                font.bold: true
                color: Theme.colors.onSurface
                // A long subject takes a second line before it is cut.
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            Rectangle {
                objectName: "newReplyDot"
                visible: root.newReply
                Layout.preferredWidth: 8
                Layout.preferredHeight: 8
                radius: 4
                color: Theme.colors.error
            }
            Item { Layout.fillWidth: true }
            Item {
                id: trailing
                Layout.preferredWidth: !root.isOpen ? statusChip.width : root.closing ? 20 : closeButton.implicitWidth
                Layout.preferredHeight: 36
                Rectangle {
                    id: statusChip
                    objectName: "statusChip"
                    visible: !root.isOpen
                    anchors.verticalCenter: parent.verticalCenter
                    width: chipRow.implicitWidth + 16
                    height: 28
                    radius: 8
                    color: Theme.colors.surfaceContainerHigh
                    border.width: 1
                    border.color: Theme.colors.outlineVariant
                    Row {
                        id: chipRow
                        anchors.centerIn: parent
                        spacing: 4
                        SvgIcon {
                            width: 16; height: 16
                            anchors.verticalCenter: parent.verticalCenter
                            source: "qrc:/qt/qml/Dravik/Tickets/icons/check.svg"
                            color: Theme.colors.onSurfaceVariant
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: root.statusText
                            font: Theme.labelMedium
                            color: Theme.colors.onSurfaceVariant
                        }
                    }
                }
                Button {
                    id: closeButton
                    objectName: "closeTicketButton"
                    visible: root.isOpen && !root.closing
                    anchors.verticalCenter: parent.verticalCenter
                    flat: true
                    text: L10n.closeTicket
                    topInset: 0
                    bottomInset: 0
                    leftPadding: 12
                    rightPadding: 12
                    implicitHeight: 32
                    contentItem: Row {
                        spacing: 6
                        SvgIcon {
                            width: 18; height: 18
                            anchors.verticalCenter: parent.verticalCenter
                            source: "qrc:/qt/qml/Dravik/Tickets/icons/check_circle_outline.svg"
                            color: Theme.colors.primary
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: closeButton.text
                            font: Theme.labelLarge
                            color: Theme.colors.primary
                        }
                    }
                    background: Rectangle {
                        radius: 16
                        color: closeButton.hovered ? Theme.alpha(Theme.colors.primary, 0.08) : "transparent"
                        border.width: 1
                        border.color: Theme.colors.outline
                    }
                    onClicked: root.closeClicked()
                }
                CommonBusyIndicator {
                    objectName: "closingRing"
                    visible: root.isOpen && root.closing
                    anchors.verticalCenter: parent.verticalCenter
                    width: 20; height: 20
                    running: visible
                }
            }
        }
        Text {
            objectName: "lastMessageText"
            visible: root.lastMessage !== ""
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.topMargin: 4
            text: root.lastMessage
            textFormat: Text.PlainText
            font: Theme.bodyMedium
            color: Theme.colors.onSurfaceVariant
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        Item { Layout.preferredHeight: 12 }
    }
}
