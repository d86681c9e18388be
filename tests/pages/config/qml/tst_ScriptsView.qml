import QtQuick
import QtQuick.Controls
import QtTest
import Dravik.Widgets
import Dravik.Config

// The scripts page drawn: a new script written in the editor (600 wide
// beside the page) is stored when saved and the editor closes; applying it
// marks its card; selecting swaps "Add" for "Edit".
Item {
    id: root
    width: 1200
    height: 800

    Item {
        id: area
        anchors.fill: parent
        Loader {
            id: pageLoader
            anchors.fill: parent
            active: false
            sourceComponent: ScriptsView {}
        }
    }
    Navigator {
        id: nav
        anchors.fill: parent
        root: true
        backdrop: area
    }

    TestCase {
        name: "ScriptsView"
        when: windowShown

        function named(item, name) {
            if (!item)
                return null
            if (item.objectName === name && item.visible !== false)
                return item
            const kids = item.children || []
            for (let i = 0; i < kids.length; ++i) {
                const found = named(kids[i], name)
                if (found)
                    return found
            }
            if (item.contentItem && item.contentItem !== item) {
                const found = named(item.contentItem, name)
                if (found)
                    return found
            }
            return null
        }
        function init() {
            stores.reset()
            pageLoader.active = true
        }
        function cleanup() {
            while (nav.topEntry)
                nav.topEntry.dismiss(true)
            pageLoader.active = false
        }

        function test_writeSaveApplySelect() {
            const page = pageLoader.item
            mouseClick(named(page, "addButton"))
            tryVerify(function() { return nav.topEntry && named(nav.topEntry.surface, "editorPage") })
            const editor = named(nav.topEntry.surface, "editorPage")
            compare(editor.editor.text, "const main = (config) => {\n  return config;\n}")
            named(editor, "titleField").text = "Rename groups"
            const save = named(editor, "saveButton")
            tryCompare(save, "enabled", true)
            mouseClick(save)
            tryCompare(nav, "topEntry", null)
            compare(stores.scriptCount(), 1)
            compare(stores.scriptText(0), "const main = (config) => {\n  return config;\n}")

            tryVerify(function() { return named(page, "applyButton") !== null })
            mouseClick(named(page, "applyButton"))
            tryVerify(function() { return named(page, "appliedChip") !== null })
            compare(stores.reapplies, 1)

            verify(named(page, "addButton") !== null)
            const card = named(page, "cardTop").parent.parent
            const look = [String(card.color), card.border.width]
            mouseClick(named(page, "cardTop"))
            tryVerify(function() { return named(page, "editButton") !== null })
            // The selection shows in the actions only: the card looks the same.
            verify(card.selected)
            compare([String(card.color), card.border.width], look)
            verify(named(page, "deleteButton") !== null)
            compare(named(page, "addButton"), null)
        }

        function test_leavingAChangedEditorAsks() {
            const page = pageLoader.item
            mouseClick(named(page, "addButton"))
            tryVerify(function() { return nav.topEntry && named(nav.topEntry.surface, "editorPage") })
            const editor = named(nav.topEntry.surface, "editorPage")
            // Unchanged: back leaves at once.
            nav.back()
            tryCompare(nav, "topEntry", null)
            mouseClick(named(page, "addButton"))
            tryVerify(function() { return nav.topEntry && named(nav.topEntry.surface, "editorPage") })
            const second = named(nav.topEntry.surface, "editorPage")
            named(second, "titleField").text = "only the title"
            nav.back()
            // The question opens over the editor; the editor stays.
            tryVerify(function() { return nav.topEntry && nav.topEntry.kind === OverlayKind.Dialog })
            nav.topEntry.dismiss(true)
            wait(100)
            verify(nav.topEntry !== null)
            verify(named(nav.topEntry.surface, "editorPage") !== null)
            compare(stores.scriptCount(), 0)
        }
    }
}
