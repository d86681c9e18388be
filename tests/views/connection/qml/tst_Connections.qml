import QtQuick
import QtQuick.Controls
import QtTest
import Dravik.Widgets
import Dravik.Connection

// The connections page drawn over a fake core: rows busiest first, a chain
// chip adds its keyword, a tapped detail row copies the masked value.
Item {
    id: root
    width: 800
    height: 600

    Item { id: backdrop; anchors.fill: parent }
    Navigator {
        id: nav
        anchors.fill: parent
        root: true
        backdrop: backdrop
    }
    Component {
        id: pageComponent
        ConnectionsView {}
    }

    TestCase {
        name: "Connections"
        when: windowShown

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

        function test_rows_chips_and_masked_copy() {
            nav.push(pageComponent, {})
            let view = null
            tryVerify(function() { view = findNamed(nav, "connectionsView"); return view !== null })
            tryVerify(function() { return view.page.shownCount === 3 })
            const list = view.list
            tryVerify(function() { return list.count === 3 })
            // Busiest first.
            compare(list.itemAtIndex(0).rowKey, "c2")

            // A chain chip becomes a keyword: only the rows through it stay.
            const first = findNamed(list, "connection_c1")
            const chip = findNamed(first, "chain_Pick")
            verify(chip)
            mouseClick(chip)
            tryVerify(function() { return view.page.keywords.length === 1 })
            compare(view.page.keywords[0], "Pick")
            tryVerify(function() { return view.page.shownCount === 1 })

            // The detail: the host row copies its masked value.
            const row = findNamed(list, "connection_c1")
            mouseClick(row, 40, 12)
            let hostRow = null
            tryVerify(function() { hostRow = findNamed(root, "detailRow_" + L10n.host); return hostRow !== null && hostRow.visible })
            verify(hostRow.value !== "www.example.org")
            mouseClick(hostRow)
            tryVerify(function() { return Probe.copied.length === 1 })
            compare(Probe.copied[0], hostRow.value)
            verify(Probe.copied[0] !== "www.example.org")
            compare(Probe.toasts[0], L10n.copySuccess)

            const image = grabImage(root)
            image.save("/tmp/connections-quicktest.png")
        }
    }
}
