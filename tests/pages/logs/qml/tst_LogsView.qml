import QtQuick
import QtTest
import Dravik.Widgets
import Dravik.Logs

// The logs page: following stays at the bottom, a user scroll toward the
// start pauses, the button resumes, a level chip filters.
Item {
    id: window
    width: 700
    height: 600

    Component {
        id: pageComponent
        LogsView { anchors.fill: parent }
    }

    TestCase {
        name: "LogsView"
        when: windowShown

        property var page: null

        function init() {
            LogFeed.reset()
            LogFeed.add(60)
            page = createTemporaryObject(pageComponent, window)
            verify(page)
            waitForRendering(page)
        }

        function cleanup() {
            Theme.reducedMotion = true
        }

        function atEnd(list) {
            return list.atYEnd
        }

        function test_followStaysAtTheBottom() {
            const list = page.list
            tryVerify(function() { return list.count === 60 })
            tryVerify(function() { return atEnd(list) }, 2000, "opens at its end")
            for (let round = 0; round < 3; ++round) {
                LogFeed.add(25)
                compare(list.count, 60 + round * 25, "nothing before the window closes")
                LogFeed.advance(300)
                compare(list.count, 60 + (round + 1) * 25)
                tryVerify(function() { return atEnd(list) }, 2000, "still at the bottom " + JSON.stringify([list.contentY, list.contentHeight, list.height, list.originY, page.model.autoScrollToEnd, round]))
            }
            verify(page.model.autoScrollToEnd)
        }

        function test_userScrollPausesAndTheButtonResumes() {
            const list = page.list
            tryVerify(function() { return atEnd(list) }, 2000)
            mouseDrag(list, list.width / 2, 100, 0, 300)
            tryVerify(function() { return !page.model.autoScrollToEnd }, 2000, "scrolling up pauses")
            tryVerify(function() { return !list.moving }, 3000, "the flick has settled")
            const top = list.indexAt(10, list.contentY + 10)
            verify(top >= 0)
            LogFeed.add(10)
            LogFeed.advance(300)
            compare(list.count, 70, "new lines are still added while paused")
            wait(50)
            compare(list.indexAt(10, list.contentY + 10), top, "the lines on screen stay")
            verify(!atEnd(list))

            const button = findChild(page, "followButton")
            verify(button)
            mouseClick(button)
            verify(page.model.autoScrollToEnd)
            tryVerify(function() { return atEnd(list) }, 2000, "resuming scrolls to the end")
        }

        function test_levelChipFiltersThePage() {
            LogFeed.add(3, "error")
            LogFeed.advance(300)
            const list = page.list
            tryVerify(function() { return list.count === 63 })
            list.positionViewAtEnd()
            waitForRendering(list)
            const item = list.itemAtIndex(62)
            verify(item)
            const chip = findChild(item, "logLevelChip")
            verify(chip)
            compare(chip.label, "error")
            mouseClick(chip)
            tryVerify(function() { return list.count === 3 }, 2000, "only error lines")
        }

        function test_emptyFilterShowsTheEmptyState() {
            page.model.search("nothing matches this")
            compare(page.list.count, 0)
            const empty = findChild(page, "logsEmpty")
            verify(empty.visible)
            compare(empty.label, "No Logs at the moment")
        }

        function topSeq(list) {
            return page.model.seqAt(list.indexAt(list.width / 2, list.contentY + 1))
        }

        // A filter that picks lines here and there resets the rows: the list
        // still ends at the newest shown line.
        function test_largeFilterChangeWhileFollowingStaysAtTheEnd() {
            const list = page.list
            LogFeed.add(400)
            LogFeed.advance(300)
            tryVerify(function() { return list.count === 460 && atEnd(list) }, 2000)
            const resets = []
            const watch = function() { resets.push(list.count) }
            page.model.rowsWereReset.connect(watch)
            page.model.search("7")
            verify(resets.length === 1, "applied as one reset")
            verify(list.count > 0 && list.count < 460)
            tryVerify(function() { return atEnd(list) }, 2000, "at the end after the reset")
            page.model.search("")
            compare(list.count, 460)
            tryVerify(function() { return atEnd(list) }, 2000, "at the end after clearing")
            page.model.rowsWereReset.disconnect(watch)
        }

        // Paused, the line at the top stays (or the next shown one) through a reset.
        function test_largeFilterChangeWhilePausedKeepsTheTopLine() {
            const list = page.list
            LogFeed.add(400)
            LogFeed.advance(300)
            tryVerify(function() { return list.count === 460 })
            page.model.pause()
            list.positionViewAtIndex(201, ListView.Beginning)
            waitForRendering(list)
            const before = topSeq(list)
            compare(before, 201)
            page.model.search("7")
            waitForRendering(list)
            compare(topSeq(list), 207, "the next line holding 7")
            page.model.search("")
            waitForRendering(list)
            compare(topSeq(list), 207, "the same line once all show again")
            verify(!page.model.autoScrollToEnd)
        }

        // Hundreds of new lines: the list is laid out at its end and only the
        // last screen is animated, never the whole way from the old end.
        function test_followAnimatesOnlyTheLastScreen() {
            const list = page.list
            tryVerify(function() { return atEnd(list) }, 2000)
            Theme.reducedMotion = false
            const seen = []
            const watch = function() { seen.push(list.contentY) }
            list.contentYChanged.connect(watch)
            LogFeed.add(400)
            LogFeed.advance(300)
            compare(list.count, 460)
            wait(1500)
            verify(atEnd(list) && seen.length > 3, "animated to the end " + JSON.stringify([list.atYEnd, list.contentY, list.contentHeight, list.originY, list.height, seen.length, seen]))
            wait(300)
            list.contentYChanged.disconnect(watch)
            const end = list.contentY
            const lowest = Math.min.apply(null, seen)
            verify(lowest >= end - list.height - 1, "started a screen above the end: " + JSON.stringify([lowest, end, list.height]))
            verify(seen.some(function(y) { return y > end - list.height + 1 && y < end - 1 }), "moved through the last screen")
            verify(page.model.autoScrollToEnd)
        }

        function test_keepsFiveThousandLines() {
            LogFeed.add(6000)
            LogFeed.advance(300)
            compare(LogFeed.size(), 5000)
            tryVerify(function() { return page.list.count === 5000 }, 5000)
            tryVerify(function() { return atEnd(page.list) }, 2000)
        }
    }
}
