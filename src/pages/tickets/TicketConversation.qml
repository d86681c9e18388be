import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Tickets

// The conversation body: the progress ring while loading (or while no
// ticket is loaded), the error view with retry, or the header card and the
// messages (pull down to refresh) above the reply bar of an open ticket.
Item {
    id: root

    required property TicketDetailModel model

    function scrollToEnd() {
        const end = Math.max(list.originY - list.topMargin,
                             list.originY + list.contentHeight + list.bottomMargin - list.height)
        scroll.to = end
        scroll.restart()
    }

    Connections {
        target: root.model
        // After the next frame, once the new rows are laid out.
        function onScrollToEndRequested() { Qt.callLater(root.scrollToEnd) }
    }

    CommonBusyIndicator {
        objectName: "loadingView"
        anchors.centerIn: parent
        visible: root.model.loading || (!root.model.hasError && !root.model.hasTicket)
        running: visible && Window.window !== null && Window.window.visible
    }
    TicketErrorView {
        objectName: "errorView"
        visible: !root.model.loading && root.model.hasError
        anchors.centerIn: parent
        width: parent.width - 48
        text: root.model.errorText
        onRetry: root.model.refresh()
    }

    ListView {
        id: list
        objectName: "messageList"
        visible: !root.model.loading && !root.model.hasError && root.model.hasTicket
        width: parent.width
        height: parent.height - (replyBar.visible ? replyBar.height : 0)
        model: root.model.messages
        clip: true
        topMargin: 12
        bottomMargin: 12
        boundsBehavior: Flickable.DragAndOvershootBounds
        property bool pulled: false
        onContentYChanged: if (dragging && contentY < originY - topMargin - 64) pulled = true
        onDraggingChanged: if (!dragging && pulled) { pulled = false; root.model.refresh() }
        header: Item {
            width: list.width
            height: header.implicitHeight + 12
            TicketHeaderCard {
                id: header
                x: 12
                width: parent.width - 24
                model: root.model
            }
        }
        footer: Text {
            objectName: "noMessagesText"
            visible: !root.model.hasMessages
            width: list.width
            height: visible ? 80 : 0
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            text: L10n.noTicket
            font: Theme.bodyLarge
            color: Theme.colors.onSurfaceVariant
        }
        delegate: TicketMessageBubble {
            x: 12
            width: list.width - 24
        }
        ScrollBar.vertical: CommonScrollBar {}
        NumberAnimation {
            id: scroll
            target: list
            property: "contentY"
            duration: Theme.duration(300)
            easing.type: Easing.OutCubic
        }
    }

    TicketReplyBar {
        id: replyBar
        visible: !root.model.loading && !root.model.hasError && root.model.isOpen
        anchors.bottom: parent.bottom
        width: parent.width
        model: root.model
    }
}
