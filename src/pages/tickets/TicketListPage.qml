import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Tickets

// The user's support tickets. As a page it brings its own bar with the
// refresh button (a small ring while refreshing); in a side or bottom sheet
// it uses the sheet frame with a refresh action. A wide floating button
// creates a ticket; a tap on a card opens its conversation.
Item {
    id: root

    objectName: "ticketListPage"
    property TicketListModel model: TicketListModel {}
    readonly property bool asPage: Overlays.sheetTypeOf(root) === SheetType.Page

    implicitWidth: 450
    implicitHeight: 640

    Component.onCompleted: model.start()
    Component.onDestruction: model.dispose()

    function refresh() { model.refresh() }

    Connections {
        target: root.model
        function onCreateDialogRequested() { createDialog.openWithDraft() }
        function onCloseConfirmRequested(ticketId) { closeDialog.ask(ticketId) }
    }

    Component {
        id: listBody
        Item {
            CommonBusyIndicator {
                objectName: "loadingView"
                anchors.centerIn: parent
                visible: root.model.loading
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
            Text {
                objectName: "emptyView"
                visible: !root.model.loading && !root.model.hasError && root.model.empty
                anchors.centerIn: parent
                text: L10n.noTicket
                font: Theme.bodyLarge
                color: Theme.colors.onSurfaceVariant
            }
            ListView {
                id: list
                objectName: "ticketList"
                anchors.fill: parent
                visible: !root.model.loading && !root.model.hasError && !root.model.empty
                model: root.model.tickets
                topMargin: 8
                // Clear of the floating button.
                bottomMargin: 88
                spacing: 12
                clip: true
                boundsBehavior: Flickable.DragAndOvershootBounds
                // Pulling the list down past 64 and letting go refreshes.
                property bool pulled: false
                onContentYChanged: if (dragging && contentY < originY - topMargin - 64) pulled = true
                onDraggingChanged: if (!dragging && pulled) { pulled = false; root.model.refresh() }
                delegate: TicketCard {
                    x: 12
                    width: list.width - 24
                    closing: root.model.closing
                    onOpened: root.model.openTicket(ticketId, root)
                    onCloseClicked: root.model.closeTicket(ticketId)
                }
                ScrollBar.vertical: CommonScrollBar {}
            }
            Button {
                id: createButton
                objectName: "createTicketButton"
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 16
                enabled: !root.model.creating
                text: L10n.createTicket
                font: Theme.labelLarge
                implicitHeight: 56
                leftPadding: 16
                rightPadding: 20
                background: Rectangle {
                    radius: 16
                    color: Theme.colors.primaryContainer
                    opacity: createButton.enabled ? 1 : 0.7
                }
                contentItem: Row {
                    spacing: 8
                    Item {
                        width: 24; height: 24
                        anchors.verticalCenter: parent.verticalCenter
                        SvgIcon {
                            anchors.fill: parent
                            visible: !root.model.creating
                            source: "qrc:/qt/qml/Dravik/Tickets/icons/add.svg"
                            color: Theme.colors.onPrimaryContainer
                        }
                        CommonBusyIndicator {
                            anchors.centerIn: parent
                            width: 20; height: 20
                            visible: root.model.creating
                            running: visible
                        }
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: createButton.text
                        font: Theme.labelLarge
                        color: Theme.colors.onPrimaryContainer
                    }
                }
                onClicked: root.model.createTicket()
            }
        }
    }

    Loader {
        anchors.fill: parent
        sourceComponent: root.asPage ? pageFrame : sheetFrame
    }

    Component {
        id: pageFrame
        CommonScaffold {
            title: L10n.myTickets
            actions: [
                RoundButton {
                    objectName: "refreshButton"
                    flat: true
                    enabled: !root.model.refreshing
                    icon.source: root.model.refreshing ? "" : "qrc:/qt/qml/Dravik/Tickets/icons/refresh.svg"
                    ToolTip.text: L10n.refresh
                    ToolTip.visible: hovered
                    onClicked: root.model.refresh()
                    CommonBusyIndicator {
                        anchors.centerIn: parent
                        width: 20; height: 20
                        visible: root.model.refreshing
                        running: visible
                    }
                }
            ]
            Loader {
                anchors.fill: parent
                sourceComponent: listBody
            }
        }
    }

    Component {
        id: sheetFrame
        AdaptiveSheetScaffold {
            id: sheet
            title: L10n.myTickets
            actions: [{ icon: "replay", label: L10n.refresh, action: root.refresh, objectName: "refreshButton" }]
            Loader {
                width: parent.width
                height: parent.height
                sourceComponent: listBody
            }
            // While a refresh runs the action shows a small ring.
            Rectangle {
                objectName: "refreshRing"
                parent: sheet
                visible: root.model.refreshing
                z: 2
                x: sheet.width - 8 - 48
                y: sheet.inBottomSheet ? 16 : 4
                width: 48; height: 48
                radius: 24
                color: sheet.inBottomSheet ? Theme.colors.surfaceContainerLow : Theme.colors.surface
                CommonBusyIndicator {
                    anchors.centerIn: parent
                    width: 20; height: 20
                    running: parent.visible
                }
            }
        }
    }

    CreateTicketDialog {
        id: createDialog
        model: root.model
    }
    CloseTicketDialog {
        id: closeDialog
        onAnswered: (ticketId, confirmed) => root.model.answerClose(ticketId, confirmed)
    }
}
