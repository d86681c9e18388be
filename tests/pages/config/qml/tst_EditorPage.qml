import QtQuick
import QtQuick.Controls
import QtTest
import Dravik.Widgets
import Dravik.Editor

// The code editor drawn: the find bar pushes the text down by its height
// (64 wide, 120 mobile) and "3/7"-style counts; an import from a local
// address replaces the text as one undo step; the save rule follows text
// and title.
Item {
    id: root
    width: 1000
    height: 700

    property var saved: []

    EditorPage {
        id: page
        anchors.fill: parent
        initialTitle: "s"
        content: "a\nb\na\na"
        onSave: function(title, content) { root.saved.push([title, content]) }
    }
    FindController { id: mobileFind }
    FindPanel {
        id: mobilePanel
        width: 400
        controller: mobileFind
        isMobileView: true
        visible: false
    }

    TestCase {
        name: "EditorPage"
        when: windowShown

        function init() {
            page.findController.close()
            page.editor.text = page.content
        }

        function test_findBarPushesTheText() {
            const code = findChild(page, "codeEditor")
            compare(code.y, 0)
            page.findController.open()
            tryCompare(code, "y", 64)
            const input = findChild(page, "findInput")
            mouseClick(input)
            keyClick(Qt.Key_A)
            tryCompare(page.findController, "matchText", "1/3")
            keyClick(Qt.Key_Return)
            compare(page.findController.matchText, "2/3")
            mouseClick(findChild(page, "closeFind"))
            tryCompare(code, "y", 0)
            // The mobile layout stacks the input under the controls.
            compare(mobilePanel.implicitHeight, 0)
            mobileFind.open()
            compare(mobilePanel.implicitHeight, 120)
        }

        function test_urlImportIsOneUndoStep() {
            const code = page.editor
            page.editor.model.importUrl(importServer.base + "/script.js")
            tryCompare(code, "text", "const main = (config) => config;\n")
            verify(code.canUndo)
            code.undo()
            compare(code.text, "a\nb\na\na")
            // An empty body empties the editor; undo brings the text back.
            page.editor.model.importUrl(importServer.base + "/empty")
            tryCompare(code, "text", "")
            code.undo()
            compare(code.text, "a\nb\na\na")
            // A failed download leaves the text.
            page.editor.model.importUrl(importServer.base + "/fail")
            tryCompare(page.editor.model, "loading", false)
            wait(50)
            compare(code.text, "a\nb\na\na")
        }

        function test_saveFollowsTextAndTitle() {
            const save = findChild(page, "saveButton")
            const title = findChild(page, "titleField")
            compare(save.enabled, false)
            page.editor.area.insert(0, "x")
            tryCompare(save, "enabled", true)
            page.editor.area.remove(0, 1)
            tryCompare(save, "enabled", false)
            title.text = "other"
            tryCompare(save, "enabled", true)
            mouseClick(save)
            compare(root.saved.length, 1)
            compare(root.saved[0][0], "other")
            title.text = "s"
            compare(title.maximumLength, 20)
        }

        // A tap on a block's mark folds it: its lines go (the ones below move
        // up), the gutter skips their numbers; a second tap, or the cursor
        // moving into the block, opens it again.
        function test_foldMarkCollapsesTheBlock() {
            const code = page.editor
            const area = code.area
            const numbers = findChild(page, "lineNumbers")
            code.text = "function main(c) {\n  c.x = 1;\n\n  c.y = 2;\n}\nmain({})"
            tryCompare(numbers, "text", "1\n2\n3\n4\n5\n6")
            const line = area.positionToRectangle(area.text.indexOf("c.x")).y - area.positionToRectangle(0).y
            verify(line > 0)
            const close = area.text.indexOf("}")
            const shown = area.positionToRectangle(close).y
            const mark = findChild(page, "foldMark_0")
            verify(mark)
            compare(mark.folded, false)
            mouseClick(mark)
            tryCompare(numbers, "text", "1\n5\n6")
            tryCompare(findChild(page, "foldMark_0"), "folded", true)
            tryCompare(area.positionToRectangle(close), "y", shown - 3 * line)
            mouseClick(findChild(page, "foldMark_0"))
            tryCompare(numbers, "text", "1\n2\n3\n4\n5\n6")
            compare(area.positionToRectangle(close).y, shown)
            // Folded again, the cursor put inside opens it.
            mouseClick(findChild(page, "foldMark_0"))
            tryCompare(numbers, "text", "1\n5\n6")
            area.cursorPosition = area.text.indexOf("c.y")
            tryCompare(numbers, "text", "1\n2\n3\n4\n5\n6")
        }

        function test_menuOffersUndoOnlyWithAStep() {
            mouseClick(findChild(page, "editorMenuButton"))
            const menu = findChild(page, "editorMenuBox").menu
            tryCompare(menu, "opened", true)
            // Rows are pressed once their card is laid out.
            tryVerify(function() { return menu.height > 100 })
            const undo = findChild(menu.contentItem, "popupRow_undo")
            compare(undo.enabledEntry, page.editor.canUndo)
            mouseClick(findChild(menu.contentItem, "popupRow_externalFetch"))
            tryCompare(menu.levels, "length", 2)
            verify(findChild(menu.contentItem, "popupRow_importUrl"))
            keyClick(Qt.Key_Escape)
            tryCompare(menu.levels, "length", 1)
            tryVerify(function() { return menu.height > 100 })
            mouseClick(findChild(menu.contentItem, "popupRow_search"))
            tryCompare(page.findController, "active", true)
        }
    }
}
