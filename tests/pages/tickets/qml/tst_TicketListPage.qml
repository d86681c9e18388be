import QtQuick
import QtQuick.Controls
import QtTest
import Dravik.Widgets
import Dravik.Tickets

// The ticket list page: the create dialog checks its fields only when
// "Create" is pressed, sends the trimmed values with the chosen priority and
// keeps them after a refused create; the close button asks first; the cards
// show the dot, the chip and the close button.
Item {
    id: root
    width: 500
    height: 700

    Component { id: pageComponent; TicketListPage { anchors.fill: parent } }

    TestCase {
        name: "TicketListPage"
        when: windowShown

        function named(item, name) {
            const found = findChild(item, name)
            verify(found, name)
            return found
        }
        function openPage(list) {
            panelFake.reset()
            const page = createTemporaryObject(pageComponent, root)
            tryVerify(() => panelFake.pendingCount("fetchTickets") === 1)
            verify(panelFake.completeJsonText("fetchTickets", list))
            tryVerify(() => !page.model.loading)
            return page
        }
        function dialogOf(page) { return named(page, "createTicketDialog") }

        function test_createValidationAndTrimmedValues() {
            const page = openPage("[]")
            verify(named(page, "emptyView").visible)
            mouseClick(named(page, "createTicketButton"))
            const dialog = dialogOf(page)
            tryVerify(() => dialog.opened)
            // Nothing is checked before "Create".
            verify(!named(dialog, "ticketTitleError").visible)
            verify(!named(dialog, "ticketContentError").visible)
            mouseClick(named(dialog, "createSubmitButton"))
            verify(dialog.opened)
            compare(named(dialog, "ticketTitleError").text, "Please input the ticket title")
            compare(named(dialog, "ticketContentError").text, "Please input the ticket content")
            compare(panelFake.callCount("createTicket"), 0)

            named(dialog, "ticketTitleField").text = "  Slow nodes  "
            verify(!named(dialog, "ticketTitleError").visible)
            named(dialog, "ticketContentField").text = "   "
            mouseClick(named(dialog, "createSubmitButton"))
            verify(named(dialog, "ticketContentError").visible)
            named(dialog, "ticketContentField").text = "\nEvery node is slow\n"
            named(dialog, "ticketLevelBox").currentIndex = 2
            mouseClick(named(dialog, "createSubmitButton"))
            tryVerify(() => !dialog.visible)
            tryVerify(() => panelFake.callCount("createTicket") === 1)
            compare(panelFake.args("createTicket"), ["Slow nodes", 2, "Every node is slow"])
            verify(!named(page, "createTicketButton").enabled)

            // Refused: the next dialog starts with the same draft.
            verify(panelFake.completeJsonText("createTicket", "false"))
            tryVerify(() => named(page, "createTicketButton").enabled)
            clock.advance(2000)
            mouseClick(named(page, "createTicketButton"))
            tryVerify(() => dialog.opened)
            compare(named(dialog, "ticketTitleField").text, "Slow nodes")
            compare(named(dialog, "ticketLevelBox").currentIndex, 2)
            compare(named(dialog, "ticketContentField").text, "Every node is slow")
            mouseClick(named(dialog, "createCancelButton"))
            tryVerify(() => !dialog.opened)
            tryVerify(() => !page.model.creating)
        }

        function test_cardsAndCloseConfirmation() {
            const page = openPage('[{"id": 1, "subject": "Answered", "level": 2, "status": 0, "reply_status": 1, "message": [{"message": "Hi"}]},'
                                  + '{"id": 2, "subject": "Done", "level": 0, "status": 1, "reply_status": 0}]')
            const list = named(page, "ticketList")
            tryVerify(() => findChild(list, "ticketCard1") !== null)
            const open = named(list, "ticketCard0")
            const done = named(list, "ticketCard1")
            verify(named(open, "newReplyDot").visible)
            // The subject keeps its room beside the close button.
            const subject = named(open, "subjectText")
            tryVerify(() => subject.width >= subject.implicitWidth - 1 && subject.width > 0, 2000, "subject width " + subject.width)
            verify(named(open, "closeTicketButton").visible)
            verify(!named(open, "statusChip").visible)
            compare(named(open, "lastMessageText").text, "Hi")
            verify(!named(done, "newReplyDot").visible)
            verify(named(done, "statusChip").visible)
            verify(!named(done, "closeTicketButton").visible)

            mouseClick(named(open, "closeTicketButton"))
            const confirm = named(page, "closeTicketDialog")
            tryVerify(() => confirm.opened)
            mouseClick(named(confirm, "closeConfirmButton"))
            tryVerify(() => panelFake.callCount("closeTicket") === 1)
            compare(panelFake.args("closeTicket"), [1])
            // While it runs every open ticket shows a ring in place of its button.
            tryVerify(() => named(open, "closingRing").visible)
            verify(!named(open, "closeTicketButton").visible)
        }
    }
}
