import QtQuick
import QtTest
import Dravik.Widgets
import Dravik.Knowledge

// Pictures of the knowledge pages for a person to look at (saved only when
// KNOWLEDGE_SHOT_DIR is set): the centre with its cards, empty, failed and
// loading; an article with headings, a table, an info box, a button link
// and a loaded, a loading and a failing image; at 500, 700 and 1000 wide.
Rectangle {
    id: root
    width: 1000
    height: 1400
    color: Theme.colors.surface

    Rectangle { id: frame; height: 1400; color: Theme.colors.surface }
    Component { id: sheet; KnowledgeSheet { anchors.fill: parent } }

    TestCase {
        name: "KnowledgeScreens"
        when: windowShown

        function shot(item, name) {
            // A scene that stands still renders no further frame: ask for
            // one, else the wait lasts its whole timeout.
            item.Window.window.update()
            verify(waitForRendering(item))
            const image = grabImage(item)
            verify(image.width > 0)
            if (shotDir.length > 0)
                image.save(shotDir + "/" + name + ".png")
        }
        function init() { panelFake.reset() }
        // Some item under item named name is visible.
        function anyVisible(item, name) {
            if (!item)
                return false
            if (item.objectName === name && item.visible)
                return true
            for (let i = 0; i < item.children.length; ++i)
                if (anyVisible(item.children[i], name))
                    return true
            return false
        }

        function widths() {
            const rows = []
            for (const theme of ["light", "dark"])
                for (const w of [500, 700, 1000])
                    rows.push({ tag: theme + "-" + w, width: w, theme: theme })
            return rows
        }
        function cleanup() { hooks.setDark(false) }

        function test_centre_data() { return widths() }
        function test_centre(data) {
            hooks.setDark(data.theme === "dark")
            frame.width = data.width
            frame.height = 900
            let s = createTemporaryObject(sheet, frame, { kind: "center" })
            tryVerify(() => panelFake.pendingCount("fetchKnowledgeList") === 1)
            shot(frame, "knowledge-loading-" + data.tag)
            verify(panelFake.completeJsonText("fetchKnowledgeList", JSON.stringify({ data: {
                "Getting started": [{ id: 1, title: "Install the desktop app", updated_at: Math.floor(Date.now() / 1000) - 50 * 60 },
                                    { id: 2, title: "Import your subscription", updated_at: Math.floor(Date.now() / 1000) - 5 * 3600 },
                                    { id: 3, title: "Sign in on a second device" }],
                "Troubleshooting": [{ id: 4, title: "The connection drops every few minutes and reconnects by itself after a while", updated_at: 1600000000 }],
                "Billing": [] } })))
            tryVerify(() => findChild(s, "knowledgeList").visible)
            wait(50)
            shot(frame, "knowledge-list-" + data.tag)
            s.page.refresh()
            verify(panelFake.completeJsonText("fetchKnowledgeList", '{"data": []}'))
            tryVerify(() => findChild(s, "emptyView").visible)
            shot(frame, "knowledge-empty-" + data.tag)
            s.page.refresh()
            verify(panelFake.fail("fetchKnowledgeList", "Knowledge service unavailable"))
            tryVerify(() => findChild(s, "errorView").visible)
            shot(frame, "knowledge-failed-" + data.tag)
        }

        function test_article_data() { return widths() }
        function test_article(data) {
            hooks.setDark(data.theme === "dark")
            frame.width = data.width
            frame.height = 1400
            const s = createTemporaryObject(sheet, frame, { kind: "article", knowledgeId: 1, articleTitle: "Install the desktop app" })
            tryVerify(() => panelFake.pendingCount("fetchKnowledgeDetail") === 1)
            const body = "<div class=\"custom-html-style\"><h2>Install the desktop app</h2>"
                + "<p>Download the installer and open it. <strong>Allow</strong> the helper when asked.</p>"
                + "<div class=\"info-box\"><p><b>Tip:</b> keep the app running in the tray to stay connected.</p></div>"
                + "<h3>Supported systems</h3><table><tr><th>System</th><th>Version</th></tr><tr><td>macOS</td><td>12 or later</td></tr>"
                + "<tr><td>Windows</td><td>10 or later</td></tr></table>"
                + "<a href=\"https://example.com/download\"><button>Download now</button></a>"
                + "<div class=\"oneclick-block\"><p>Import in one click</p></div><hr>"
                + "<p><img src=\"" + simBase + "/assets/notice-banner.png\" alt=\"The main window\"></p>"
                + "<p><img src=\"" + simBase + "/assets/slow-banner.png\" alt=\"Tray menu\"></p>"
                + "<p><img src=\"" + simBase + "/assets/missing.png\" alt=\"Settings page\"></p>"
                + "<blockquote>Questions? Mail <a href=\"mailto:help@example.com\">help@example.com</a>.</blockquote>"
                + "<pre>dravik --version</pre></div>"
            verify(panelFake.completeJsonText("fetchKnowledgeDetail", JSON.stringify({ data: {
                id: 1, title: "Install the desktop app", category: "Getting started", body: body, updated_at: 1700000000 } })))
            tryVerify(() => findChild(s, "articleScroller").visible)
            tryVerify(() => anyVisible(s, "imageFailure"), 10000)
            wait(300)
            shot(frame, "knowledge-article-" + data.tag)
            const scroller = findChild(s, "articleScroller")
            scroller.contentY = Math.max(0, scroller.contentHeight - scroller.height)
            wait(100)
            shot(frame, "knowledge-article-end-" + data.tag)
        }

        function test_chinese() {
            hooks.setLanguage("zh", "CN")
            frame.width = 700
            frame.height = 900
            const s = createTemporaryObject(sheet, frame, { kind: "center" })
            tryVerify(() => panelFake.pendingCount("fetchKnowledgeList") === 1)
            verify(panelFake.completeJsonText("fetchKnowledgeList", JSON.stringify({ data: {
                "新手入门": [{ id: 1, title: "安装桌面客户端", updated_at: Math.floor(Date.now() / 1000) - 50 * 60 },
                             { id: 2, title: "导入订阅", updated_at: Math.floor(Date.now() / 1000) - 3 * 86400 }] } })))
            tryVerify(() => findChild(s, "knowledgeList").visible)
            wait(50)
            shot(frame, "knowledge-list-zh-700")
            s.page.refresh()
            verify(panelFake.fail("fetchKnowledgeList", "获取文档列表失败: HTTP 500"))
            tryVerify(() => findChild(s, "errorView").visible)
            shot(frame, "knowledge-failed-zh-700")
            hooks.setLanguage("en")
        }

        function test_markdownArticle() {
            frame.width = 700
            frame.height = 900
            const s = createTemporaryObject(sheet, frame, { kind: "article", knowledgeId: 2, articleTitle: "Import your subscription" })
            tryVerify(() => panelFake.pendingCount("fetchKnowledgeDetail") === 1)
            const md = "## Import your subscription\n\n1. Open **Profiles**\n2. Paste the link\n3. Press `Import`\n\n"
                + "> [!NOTE]\n> The link is on the dashboard of the website. :rocket:\n\n| Client | Works |\n|---|---|\n| Desktop | yes |\n\n"
                + "Colour `#1976d2` and ~~old~~ text.\n"
            verify(panelFake.completeJsonText("fetchKnowledgeDetail", JSON.stringify({ data: { id: 2, title: "Import your subscription", category: "Getting started", body: md } })))
            tryVerify(() => findChild(s, "articleScroller").visible)
            wait(100)
            shot(frame, "knowledge-article-markdown-700")
        }
    }
}
