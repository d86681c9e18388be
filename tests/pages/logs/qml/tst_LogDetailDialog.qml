import QtQuick
import QtTest
import Dravik.Widgets
import Dravik.Logs

// A line's details: title, level badge, time and payload.
Item {
    id: window
    width: 700
    height: 600

    Component {
        id: dialogComponent
        LogDetailDialog {
            level: "error"
            colorRole: "error"
            payload: "dial tcp: refused"
            dateTime: "2024-05-01 10:00:00"
        }
    }

    TestCase {
        name: "LogDetailDialog"
        when: windowShown

        function test_showsTheLine() {
            const dialog = createTemporaryObject(dialogComponent, window)
            verify(dialog)
            compare(dialog.title, "Log details")
            const badge = findChild(dialog, "levelBadge")
            verify(badge)
            compare(badge.children[0].text, "ERROR")
            compare(findChild(dialog, "detailPayload").text, "dial tcp: refused")
            compare(badge.color.a.toFixed(2), "0.15")
            compare(badge.children[0].color, Theme.colors.error)
        }
    }
}
