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

        function ids(from, to) {
            const out = []
            for (let i = from; i < to; ++i)
                out.push("r" + i)
            return out
        }
        function shownRows(list) {
            const out = []
            for (let i = 0; i < list.count; ++i) {
                const item = list.itemAtIndex(i)
                if (item && item.visible && item.y + item.height > list.contentY && item.y < list.contentY + list.height)
                    out.push(item)
            }
            return out
        }

        // Rows scrolled out of sight are reused for others: one pooled while
        // shrinking away comes back at full height for a row at rest, one
        // reused for a new row grows in as a new row does.
        function test_reused_rows_start_afresh() {
            Theme.reducedMotion = false
            const list = createTemporaryObject(reuseList, root)
            Probe.showRows(ids(0, 40))
            tryVerify(function() { return list.count === 40 })
            // The top rows start leaving; the list jumps to the end at once.
            Probe.showRows(ids(5, 40))
            wait(30)
            list.positionViewAtEnd()
            wait(500)
            let rows = shownRows(list)
            verify(rows.length > 0)
            for (const row of rows) {
                compare(row.presence, 1, row.rowKey)
                verify(row.height > 0, row.rowKey)
            }
            // New rows at the end grow in, reused or not: laid out at once,
            // they start from nothing.
            Probe.showRows(ids(5, 44))
            list.positionViewAtEnd()
            compare(list.count, 39)
            for (let i = 35; i < 39; ++i) {
                const row = list.itemAtIndex(i)
                verify(row, "row " + i)
                compare(row.rowKey, "r" + (i + 5))
                verify(row.presence < 1, row.rowKey)
            }
            tryVerify(function() { return shownRows(list).every(function(row) { return row.presence === 1 }) }, 2000)
            Theme.reducedMotion = true
        }
    }

    Component {
        id: reuseList
        KeyedAnimatedList {
            width: 400
            height: 200
            model: Probe.rows
            delegate: TrackerInfoItem { width: 400 }
        }
    }
}
