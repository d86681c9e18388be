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
    }
}
