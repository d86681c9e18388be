import QtQuick
import QtQuick.Controls
import QtTest
import Dravik.Widgets
import Dravik.Checkin

// The check-in dialog opened as the dashboard opens it (not dismissible):
// a tap on the barrier and Escape leave it open; 82 % of the view wide, at
// most 360; "Check In Now" runs, a failure's banner stays during the next
// attempt; after a success only "Close" is left and it closes the dialog.
Item {
    id: root
    width: 1000
    height: 700

    Item { id: backdrop; anchors.fill: parent }
    Navigator {
        id: nav
        anchors.fill: parent
        root: true
        backdrop: backdrop
    }

    TestCase {
        name: "CheckinDialog"
        when: windowShown

        function named(item, name) {
            const found = findChild(item, name)
            verify(found, name)
            return found
        }
        property var entry: null
        function open(key) {
            const entry = nav.openDialog("qrc:/qt/qml/Dravik/Checkin/CheckinDialog.qml", { prefsKey: key }, false)
            verify(entry)
            tryVerify(() => entry.surface !== null && findChild(entry.surface, "checkinDialog") !== null)
            this.entry = entry
            return entry
        }

        function cleanup() {
            if (entry && nav.count > 0)
                entry.dismiss(true)
            entry = null
            tryCompare(nav, "count", 0)
            panelFake.reset()
        }

        function test_barrierAndEscapeDoNotClose() {
            const entry = open("checkin_last_shown_date")
            const dialog = named(entry.surface, "checkinDialog")
            compare(dialog.width, 360)
            mouseClick(root, 5, 5)
            keyClick(Qt.Key_Escape)
            // One frame after the key (asked for: a still scene renders none).
            root.Window.window.update()
            verify(waitForRendering(root))
            compare(nav.count, 1)
            verify(dialog.visible)
        }

        function test_widthFollowsNarrowViews() {
            root.width = 400
            const entry = open("k")
            const dialog = named(entry.surface, "checkinDialog")
            tryCompare(dialog, "width", 400 * 0.82)
            root.width = 1000
        }

        function test_failureThenSuccessThenClose() {
            const entry = open("checkin_last_shown_date_alice@dravik.test")
            const dialog = named(entry.surface, "checkinDialog")
            const later = named(dialog, "checkinLaterButton")
            const button = named(dialog, "checkinButton")
            verify(named(dialog, "checkinDesc").visible)
            mouseClick(button)
            tryVerify(() => panelFake.callCount("checkIn") === 1)
            verify(!button.enabled)
            verify(!later.enabled)
            verify(named(button, "busyRing").visible)

            panelFake.fail("checkIn", "Already checked in today")
            tryVerify(() => named(dialog, "checkinResult").visible)
            compare(named(dialog, "checkinResultText").text, "Already checked in today")
            verify(button.enabled)
            verify(later.enabled)

            mouseClick(button)
            tryVerify(() => !button.enabled)
            // The banner of the failure stays while the next attempt runs.
            verify(named(dialog, "checkinResult").visible)
            compare(named(dialog, "checkinResultText").text, "Already checked in today")
            panelFake.completeJsonText("checkIn", "\"Check-in successful\"")
            tryCompare(named(dialog, "checkinResultText"), "text", "Check-in successful")
            verify(!button.visible)
            compare(later.text, "Close")
            compare(written.keys, ["checkin_last_shown_date_alice@dravik.test"])
            mouseClick(later)
            tryCompare(nav, "count", 0)
        }
    }
}
