import QtQuick
import QtTest
import Dravik.Widgets
import Dravik.Notice

// The notice dialog: at most 80 % of the view wide and never more than 800,
// at most 80 % high with the content scrolling under a fixed header and
// close button; a long title wraps.
Item {
    id: root
    width: 2000
    height: 1000

    Component { id: dialog; NoticeDialog {} }
    Item { id: narrow; width: 600; height: 800 }

    TestCase {
        name: "NoticeDialog"
        when: windowShown

        function part(item, name) {
            const found = findChild(item, name)
            verify(found, name)
            return found
        }

        function test_widthLimits() {
            const wide = createTemporaryObject(dialog, root, { title: "Notice", content: "short" })
            compare(wide.width, 800)
            const small = createTemporaryObject(dialog, narrow, { title: "Notice", content: "short" })
            compare(small.width, 480)
            verify(small.height < 640)
        }

        function test_longTitleWraps() {
            const title = "Weekend maintenance of every node in Tokyo, Singapore, Frankfurt and Los Angeles, with short drops"
            const d = createTemporaryObject(dialog, narrow, { title: title, content: "" })
            const text = part(d, "dialogTitle")
            verify(text.lineCount > 1, "lines: " + text.lineCount)
            verify(!text.truncated)
            compare(text.text, title)
        }

        function test_tallContentScrollsUnderFixedHeaderAndCloseButton() {
            let content = ""
            for (let i = 0; i < 60; ++i)
                content += "<p>Paragraph " + i + " of a long notice.</p>"
            const d = createTemporaryObject(dialog, narrow, { title: "Long", content: content })
            tryCompare(d, "height", 640)
            const scroller = part(d, "dialogContent")
            verify(scroller.interactive)
            verify(scroller.contentHeight > scroller.height)
            const close = part(d, "dialogClose")
            compare(close.x + close.width, d.width - 16)
            compare(close.y + close.height, d.height - 16)
            // The last line scrolls clear of the close button.
            scroller.contentY = scroller.contentHeight - scroller.height
            const rich = part(d, "dialogRichText")
            tryVerify(() => rich.height > 0)
            scroller.contentY = scroller.contentHeight - scroller.height
            const lastLineBottom = rich.mapToItem(d, 0, rich.height).y
            verify(lastLineBottom <= close.y, lastLineBottom + " > " + close.y)
            const header = part(d, "dialogTitle")
            compare(header.mapToItem(d, 0, 0).y, 20)
        }
    }
}
