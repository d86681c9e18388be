import QtQuick
import QtQuick.Controls
import QtTest
import Dravik.Widgets
import Dravik.Config

// The Wi-Fi exclusions page's header: the add button with an empty
// selection; the delete button, with its "Delete" tooltip, and select all
// once a name is selected.
Item {
    id: root
    width: 700
    height: 700

    Item { id: area; anchors.fill: parent }
    Navigator {
        id: nav
        anchors.fill: parent
        root: true
        backdrop: area
    }
    Component {
        id: pageComponent
        OnDemandView {}
    }

    TestCase {
        name: "OnDemandView"
        when: windowShown

        function findByName(item, name) {
            if (!item)
                return null
            if (item.objectName === name)
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = findByName(item.children[i], name)
                if (found)
                    return found
            }
            return null
        }

        function shownText(item) {
            if (!item || !item.visible)
                return null
            if (item.text !== undefined && typeof item.text === "string" && item.text !== "")
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = shownText(item.children[i])
                if (found)
                    return found
            }
            return null
        }

        function test_theDeleteButtonSaysDelete() {
            nav.push(pageComponent, {})
            let view = null
            tryVerify(function() { view = findByName(nav, "onDemandView"); return view !== null })
            const model = view.model
            model.submit(undefined, "Office Wi-Fi")
            tryCompare(model, "count", 1)
            verify(findByName(view, "addSsidButton").visible)
            model.toggleSelected(0)
            tryCompare(model, "selecting", true)
            const del = findByName(view, "deleteSsidsButton")
            tryVerify(function() { return del.visible && del.width > 0 })
            verify(findByName(view, "selectAllSsidsButton").visible)
            // Hover as on a desktop, whatever the test platform says.
            del.hoverEnabled = true
            mouseMove(del, del.width / 2, del.height / 2)
            tryVerify(function() { return del.hovered }, 2000)
            // The shared tooltip in the window's overlay shows the text.
            let tip = null
            tryVerify(function() { tip = shownText(del.Overlay.overlay); return tip !== null }, 3000, "a tooltip shows")
            compare(tip.text, L10n.delete_)
            compare(tip.text, "Delete")
            model.deleteSelected()
            tryCompare(model, "count", 0)
            nav.back()
        }
            function openPage() {
            nav.push(pageComponent, {})
            let view = null
            tryVerify(function() { view = findByName(nav, "onDemandView"); return view !== null })
            return view
        }

        // Pixels near the colour where the item shows in the window.
        function pixelsOf(item, colour) {
            const image = grabImage(root)
            const at = item.mapToItem(root, 0, 0)
            let count = 0
            for (let y = 0; y < item.height; y += 2)
                for (let x = 0; x < item.width; x += 2) {
                    const p = image.pixel(at.x + x, at.y + y)
                    if (Math.abs(p.r - colour.r) < 0.03 && Math.abs(p.g - colour.g) < 0.03 && Math.abs(p.b - colour.b) < 0.03)
                        ++count
                }
            return count
        }

        // A long name takes two lines, is cut with an ellipsis and shows
        // whole in a tooltip while the pointer is over it; a short one has
        // none.
        function test_aLongNameTakesTwoLinesAndShowsWholeInATooltip() {
            const view = openPage()
            const model = view.model
            const unbrokenName = "Conference-Centre-Guest-5GHz-AP1"
            const words = "Office network 4th floor kitchen"
            model.submit(undefined, unbrokenName)
            model.submit(undefined, words)
            model.submit(undefined, "Home")
            tryCompare(model, "count", 3)
            const list = findByName(view, "ssidList")
            list.width = 190
            let title = null
            tryVerify(function() { title = findByName(list, "title1"); return title !== null && title.width > 0 })
            tryVerify(function() { return title.lineCount === 2 })
            verify(title.truncated)
            const unbroken = findByName(list, "title0")
            tryVerify(function() { return unbroken.lineCount === 2 })
            const shortTitle = findByName(list, "title2")
            compare(shortTitle.lineCount, 1)
            verify(!shortTitle.truncated)
            // Each row holds its two lines.
            verify(title.parent.parent.height >= title.height)
            mouseMove(title, title.width / 2, title.height / 2)
            let tip = null
            tryVerify(function() { tip = shownText(title.Overlay.overlay); return tip !== null && tip.text === words }, 3000,
                      "the whole name in a tooltip")
            mouseMove(shortTitle, 5, 5)
            tryVerify(function() { return shownText(shortTitle.Overlay.overlay) === null }, 3000, "no tooltip on a short name")
            model.toggleSelected(0)
            model.toggleSelected(1)
            model.toggleSelected(2)
            model.deleteSelected()
            tryCompare(model, "count", 0)
            nav.back()
        }

        // The header's add button is tonal and its fill is drawn by the
        // software back end these tests draw with.
        function test_theAddButtonIsTonal() {
            const view = openPage()
            const add = findByName(view, "addSsidButton")
            tryVerify(function() { return add.visible && add.width > 0 })
            compare(add.tonal, true)
            compare(add.contentItem.color, Theme.colors.onSecondaryContainer)
            // Once the page has come in.
            tryVerify(function() { return view.mapToItem(root, 0, 0).x === 0 })
            waitForRendering(root)
            verify(pixelsOf(add, Theme.colors.secondaryContainer) > add.width * add.height / 16)
            nav.back()
        }
    }
}
