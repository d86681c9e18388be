import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Tickets

// One ticket's conversation, opened for a ticket id. As a page it brings its
// own bar titled "Ticket detail" with the close-ticket button (an open
// ticket only) and the refresh button; in a side or bottom sheet the sheet
// frame carries the same two actions.
Item {
    id: root

    objectName: "ticketDetailPage"
    property var ticketId: 0
    property TicketDetailModel model: TicketDetailModel { ticketId: root.ticketId }
    readonly property bool asPage: Overlays.sheetTypeOf(root) === SheetType.Page

    implicitWidth: 450
    implicitHeight: 640

    Component.onCompleted: model.start()
    Component.onDestruction: model.dispose()

    function refresh() { model.refresh() }
    function closeTicket() { model.closeTicket() }

    Connections {
        target: root.model
        function onCloseRequested(result) { Overlays.safeNestedPop(root, result) }
    }

    Component {
        id: conversationBody
        TicketConversation { model: root.model }
    }

    Loader {
        anchors.fill: parent
        sourceComponent: root.asPage ? pageFrame : sheetFrame
    }

    Component {
        id: pageFrame
        CommonScaffold {
            title: L10n.ticketDetail
            actions: [
                RoundButton {
                    objectName: "closeTicketAction"
                    visible: root.model.hasTicket && root.model.isOpen
                    flat: true
                    icon.source: "qrc:/qt/qml/Dravik/Tickets/icons/check_circle_outline.svg"
                    ToolTip.text: L10n.closeTicket
                    ToolTip.visible: hovered
                    onClicked: root.closeTicket()
                },
                RoundButton {
                    objectName: "refreshButton"
                    flat: true
                    icon.source: "qrc:/qt/qml/Dravik/Tickets/icons/refresh.svg"
                    ToolTip.text: L10n.refresh
                    ToolTip.visible: hovered
                    onClicked: root.refresh()
                }
            ]
            Loader {
                anchors.fill: parent
                sourceComponent: conversationBody
            }
        }
    }

    Component {
        id: sheetFrame
        AdaptiveSheetScaffold {
            title: L10n.ticketDetail
            actions: root.model.hasTicket && root.model.isOpen
                     ? [{ icon: "check", label: L10n.closeTicket, action: root.closeTicket, objectName: "closeTicketAction" },
                        { icon: "replay", label: L10n.refresh, action: root.refresh, objectName: "refreshButton" }]
                     : [{ icon: "replay", label: L10n.refresh, action: root.refresh, objectName: "refreshButton" }]
            Loader {
                width: parent.width
                height: parent.height
                sourceComponent: conversationBody
            }
        }
    }
}
