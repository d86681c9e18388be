import QtQuick
import QtTest
import Dravik.Widgets
import Dravik.Knowledge

// The knowledge pages over the fake panel: category cards with their counts
// and rows, the empty and error views with Retry, the sheet's refresh action
// disabled while its fetch runs, and a page that brings its own bar only
// outside a frame.
Item {
    id: root
    width: 600
    height: 800

    Component { id: sheet; KnowledgeSheet { anchors.fill: parent } }
    Component { id: standalone; KnowledgeCenterPage { anchors.fill: parent } }
    Component { id: article; KnowledgeDetailPage { anchors.fill: parent; knowledgeId: 5 } }

    TestCase {
        name: "KnowledgePages"
        when: windowShown

        function init() { panelFake.reset() }

        function part(item, name) {
            const found = findChild(item, name)
            verify(found, name)
            return found
        }

        function answerList(json) {
            tryVerify(() => panelFake.pendingCount("fetchKnowledgeList") > 0)
            verify(panelFake.completeJsonText("fetchKnowledgeList", json))
        }

        function test_cardsInAnswerOrderWithCounts() {
            const s = createTemporaryObject(sheet, root, { kind: "center" })
            compare(s.title, L10n.knowledgeCenter)
            const page = s.page
            verify(page.framed)
            compare(panelFake.args("fetchKnowledgeList", 0)[0], "zh-CN")
            answerList('{"data": {"Start": [{"id": 1, "title": "Install", "updated_at": 1}, {"id": 2, "title": "Sign in"}], "Billing": []}}')
            const list = part(page, "knowledgeList")
            tryVerify(() => list.visible)
            tryCompare(list, "count", 2)
            const first = list.itemAtIndex(0)
            compare(part(first, "categoryName").text, "Start")
            compare(part(first, "categoryCount").text, "2")
            compare(part(list.itemAtIndex(1), "categoryCount").text, "0")
        }

        function test_emptyAndErrorViewsWithRetry() {
            const page = createTemporaryObject(standalone, root)
            verify(!page.framed)
            answerList('{"data": []}')
            tryVerify(() => part(page, "emptyView").visible)
            page.refresh()
            tryVerify(() => panelFake.pendingCount("fetchKnowledgeList") > 0)
            verify(panelFake.fail("fetchKnowledgeList", "Exception: Knowledge service unavailable"))
            const error = part(page, "errorView")
            tryVerify(() => error.visible)
            compare(part(page, "errorText").text, "Knowledge service unavailable")
            mouseClick(part(page, "retryButton"))
            tryVerify(() => part(page, "loadingView").visible)
            answerList('{"data": {"Only": [{"id": 3, "title": "One"}]}}')
            tryVerify(() => part(page, "knowledgeList").visible)
        }

        function test_sheetRefreshStaysDisabledUntilItsFetchEnds() {
            const s = createTemporaryObject(sheet, root, { kind: "article", knowledgeId: 5, articleTitle: "Install" })
            compare(s.title, "Install")
            tryVerify(() => panelFake.pendingCount("fetchKnowledgeDetail") > 0)
            compare(panelFake.args("fetchKnowledgeDetail", 0)[0], 5)
            verify(panelFake.completeJsonText("fetchKnowledgeDetail", '{"data": {"id": 5, "title": "Install", "category": "Start", "body": "<p>Body</p>"}}'))
            const button = part(s, "sheetRefreshButton")
            tryVerify(() => button.enabled)
            mouseClick(button)
            verify(!button.enabled)
            verify(part(s, "sheetRefreshProgress").visible)
            mouseClick(button)
            tryVerify(() => panelFake.pendingCount("fetchKnowledgeDetail") > 0)
            compare(panelFake.pendingCount("fetchKnowledgeDetail"), 1)
            verify(panelFake.completeJsonText("fetchKnowledgeDetail", '{"data": {"id": 5, "title": "Install", "body": "x"}}'))
            tryVerify(() => button.enabled)
        }

        function test_articleAloneHasItsOwnBar() {
            const page = createTemporaryObject(article, root)
            verify(!page.framed)
            tryVerify(() => panelFake.pendingCount("fetchKnowledgeDetail") > 0)
            const title = part(page, "titleText")
            compare(title.text, L10n.knowledgeDetail)
            verify(panelFake.completeJsonText("fetchKnowledgeDetail", '{"data": {"id": 5, "title": "Install", "category": "Start", "body": "## Steps", "updated_at": 1700000000}}'))
            tryCompare(title, "text", "Install")
            verify(part(page, "articleDate").visible)
            compare(part(page, "articleTitle").text, "Install")
        }
    }
}
