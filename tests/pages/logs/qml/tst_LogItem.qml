import QtQuick
import QtTest
import Dravik.Widgets
import Dravik.Logs

// One log row: a tap anywhere on it, its selectable text included, opens
// the line's details; a drag over the text selects and opens nothing; the
// level chip filters instead.
Item {
    id: window
    width: 500
    height: 300

    Component {
        id: rowComponent
        LogItem {
            width: 500
            index: 4
            payload: "dial tcp 127.0.0.1:7890: connect: connection refused while reaching the proxy"
            level: "error"
            colorRole: "error"
            dateTime: "2024-05-01 10:00:00"
        }
    }
    SignalSpy { id: opened; signalName: "opened" }

    TestCase {
        name: "LogItem"
        when: windowShown

        function test_aTapOnTheTextOrTheMarginOpensTheDetails() {
            const row = createTemporaryObject(rowComponent, window)
            verify(row)
            opened.clear()
            opened.target = row
            const text = findChild(row, "logPayload")
            verify(text && text.width > 0)
            mouseClick(text, 30, text.height / 2)
            compare(opened.count, 1, "a tap on the text")
            compare(opened.signalArguments[0][0], 4)
            mouseClick(text, text.width - 10, text.height - 4)
            compare(opened.count, 2, "a tap at the text's other end")
            mouseClick(row, 4, row.height / 2)
            compare(opened.count, 3, "a tap on the margin")
        }

        function test_aDragOverTheTextSelectsWithoutOpening() {
            const row = createTemporaryObject(rowComponent, window)
            opened.clear()
            opened.target = row
            const text = findChild(row, "logPayload")
            mouseDrag(text, 5, 8, 120, 0)
            compare(opened.count, 0)
            verify(text.selectedText.length > 0, "the drag selected text")
        }
    }
}
