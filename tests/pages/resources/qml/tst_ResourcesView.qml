import QtQuick
import QtQuick.Controls
import QtTest
import Dravik.Widgets
import Dravik.Resources

// The resources page over the stand-in core: chips for a file that exists,
// no menu without an address, the spinner of an update until the core's
// event ends it, and a refused update's message titled tip.
Item {
    id: root
    width: 700
    height: 700

    Item { id: backdrop; anchors.fill: parent }
    Navigator {
        id: nav
        anchors.fill: parent
        root: true
        backdrop: backdrop
    }
    Component {
        id: pageComponent
        ResourcesView {}
    }

    TestCase {
        name: "ResourcesView"
        when: windowShown

        property var view: null

        function findNamed(item, name) {
            if (!item)
                return null
            if (item.objectName === name)
                return item
            const kids = item.children
            for (let i = 0; i < kids.length; ++i) {
                const found = findNamed(kids[i], name)
                if (found)
                    return found
            }
            if (item.contentItem && item.contentItem !== item) {
                const inner = findNamed(item.contentItem, name)
                if (inner)
                    return inner
            }
            return null
        }

        function init() {
            verify(Probe.coreReady, "the stand-in core runs")
            Probe.resetUrls()
            nav.push(pageComponent, {})
            tryVerify(function() { view = findNamed(nav, "resourcesView"); return view !== null })
            tryVerify(function() { return findNamed(view, "geoRow_GEOSITE") !== null })
        }

        function cleanup() {
            while (nav.topEntry)
                nav.back()
            tryVerify(function() { return findNamed(nav, "resourcesView") === null })
            view = null
        }

        function openMenuOf(name) {
            const row = findNamed(view, "geoRow_" + name)
            const more = findNamed(row, "moreButton")
            verify(more && more.visible, name + " has its menu button")
            mouseClick(more)
            tryVerify(function() { return row.menu.opened }, 3000, "the menu opens")
            const edit = findChild(row.menu.contentItem, "popupRow_edit")
            const item = findChild(row.menu.contentItem, "popupRow_sync")
            verify(edit && item, "Edit, then Sync")
            compare(edit.entry.label, L10n.edit)
            tryVerify(function() { return item.visible && item.width > 0 })
            tryVerify(function() { return edit.mapToItem(null, 0, 0).y < item.mapToItem(null, 0, 0).y }, 2000, "Edit above Sync")
            return item
        }

        // The row's menu is the common popup menu: 160 to 280 wide, its right
        // edge at the button's and its top 8 above the button's.
        function test_theRowMenuIsTheCommonPopupMenu() {
            const row = findNamed(view, "geoRow_GEOSITE")
            const more = findNamed(row, "moreButton")
            // The page has settled (the menu keeps the place it opened at).
            let last = NaN
            tryVerify(function() {
                wait(100)
                const y = more.mapToItem(null, 0, 0).y
                const settled = y === last
                last = y
                return settled
            }, 5000)
            openMenuOf("GEOSITE")
            const menu = row.menu
            compare(menu.objectName, "commonPopupMenu")
            tryVerify(function() { return menu.opacity === 1 && menu.width > 0 })
            verify(menu.width >= 160 && menu.width <= 280, "width " + menu.width)
            const anchor = more.mapToItem(menu.parent, 0, 0)
            fuzzyCompare(menu.x + menu.width, anchor.x + more.width, 0.5)
            // 8 above the button's top, unless that would run past the
            // window's bottom (kept 16 inside it).
            if (anchor.y - 8 + menu.height <= menu.parent.height - 16)
                fuzzyCompare(menu.y, anchor.y - 8, 0.5)
            else
                fuzzyCompare(menu.y + menu.height, menu.parent.height - 16, 0.5)
            menu.close()
            tryVerify(function() { return !menu.visible })
        }

        function test_chipsAndAddresses() {
            const geoip = findNamed(view, "geoRow_GEOIP")
            compare(findNamed(geoip, "sizeChip").label, "3KB")
            verify(findNamed(geoip, "fileChips").visible)
            verify(!findNamed(findNamed(view, "geoRow_GEOSITE"), "fileChips").visible, "no file, no chips")

            Probe.setUrl("MMDB", "")
            const mmdb = findNamed(view, "geoRow_MMDB")
            tryVerify(function() { return !findNamed(mmdb, "updateSlot").visible }, 2000, "no address, no menu")
            verify(findNamed(findNamed(view, "geoRow_ASN"), "updateSlot").visible)
        }

        function test_updateShowsTheSpinnerUntilTheCoreReportsTheEnd() {
            const row = findNamed(view, "geoRow_GEOSITE")
            mouseClick(openMenuOf("GEOSITE"))
            const spinner = findNamed(row, "updatingSpinner")
            const more = findNamed(row, "moreButton")
            tryVerify(function() { return spinner.visible && !more.visible }, 3000, "the spinner while the core updates")
            // The core's last event comes 1.5 s later and ends it.
            tryVerify(function() { return more.visible && !spinner.visible }, 10000, "the menu button is back")
        }

        function test_aRefusedUpdateShowsItsMessageTitledTip() {
            mouseClick(openMenuOf("ASN"))
            let text = null
            tryVerify(function() { text = findNamed(nav, "messageText"); return text !== null && text.visible }, 5000)
            verify(text.text.indexOf("ASN download refused") >= 0, text.text)
            let dialog = text.parent
            while (dialog && dialog.actionLabels === undefined)
                dialog = dialog.parent
            verify(dialog)
            compare(dialog.title, "tip")
            const row = findNamed(view, "geoRow_ASN")
            verify(findNamed(row, "moreButton").visible, "no spinner after the refusal")
            verify(!findNamed(row, "updatingSpinner").visible)
        }
    }
}
