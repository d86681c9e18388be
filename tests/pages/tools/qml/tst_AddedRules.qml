import QtQuick
import QtTest
import Dravik.Widgets
import Dravik.Tools

// The added rules page over a real database file: back with a selection
// clears it and stays; a refused delete shows the write failure and the old
// list.
Item {
    id: root
    width: 500
    height: 700

    Item { id: backdrop; anchors.fill: parent }
    Navigator {
        id: nav
        anchors.fill: parent
        root: true
        backdrop: backdrop
    }
    Component {
        id: rulesPage
        AddedRulesView {}
    }

    TestCase {
        name: "AddedRules"
        when: windowShown

        // A lifted row held at the list's bottom edge scrolls the list on its
        // own; dropped there it lands below the rows first on screen.
        function test_zDragAtTheEdgeScrollsTheList() {
            const before = Probe.ruleCount()
            for (let i = 0; i < 30; ++i)
                Probe.addRule("edge" + i + ".com", "DIRECT")
            tryVerify(function() { return Probe.ruleCount() === before + 30 && Probe.rulesStored() }, 5000)
            nav.push(rulesPage, {})
            let view = null
            tryVerify(function() { view = findChild(nav, "addedRulesView"); return view !== null })
            tryVerify(function() { return !view.page.empty }, 5000)
            wait(400)
            const list = findChild(view, "ruleList")
            let row = null
            tryVerify(function() { row = findChild(view, "rule1"); return row !== null && row.height > 0 }, 5000)
            const area = findChild(row.parent, "dragArea")
            verify(area)
            verify(list.contentHeight > list.height * 2, "the list overflows")
            const startY = list.contentY
            const lifted = row.payload
            mousePress(area, 20, area.height / 2)
            wait(700)
            compare(list.dragged, 1)
            // Down to the list's last 20 pixels and held there.
            const bottom = list.mapToItem(area, 0, list.height - 20).y
            for (let y = area.height / 2; y < bottom; y += 40)
                mouseMove(area, 20, y, -1, Qt.LeftButton)
            mouseMove(area, 20, bottom, -1, Qt.LeftButton)
            tryVerify(function() { return list.contentY > startY + 100 }, 3000, "the list scrolled by itself: " + list.contentY)
            mouseRelease(area, 20, list.mapToItem(area, 0, list.height - 20).y, Qt.LeftButton)
            tryCompare(list, "dragged", -1)
            // The row now sits further down: another rule is second.
            tryVerify(function() { const r = findChild(view, "rule1"); return r !== null && r.payload !== lifted }, 3000)
            nav.back()
            tryVerify(function() { return findChild(nav, "addedRulesView") === null })
        }

        function test_selection_back_and_a_failed_write() {
            Probe.addRule("a.com", "DIRECT")
            Probe.addRule("b.com", "HK 01")
            tryVerify(function() { return Probe.ruleCount() === 2 && Probe.rulesStored() }, 5000)
            nav.push(rulesPage, {})
            let view = null
            tryVerify(function() { view = findChild(nav, "addedRulesView"); return view !== null })
            let row = null
            tryVerify(function() { return !view.page.empty }, 5000)
            wait(400) // the page's entrance
            tryVerify(function() { row = findChild(view, "rule0"); return row !== null && row.height > 0 }, 5000)
            // The invalid rule (a proxy name) shows its info button.
            verify(findChild(row, "infoButton").visible)

            mouseClick(findChild(row, "roundCheck"))
            tryVerify(function() { return view.page.selecting })
            verify(findChild(view, "deleteButton").visible)
            nav.back()
            tryVerify(function() { return !view.page.selecting })
            wait(50)
            verify(findChild(nav, "addedRulesView") !== null)

            Probe.refuseDeletes()
            mouseClick(findChild(row, "roundCheck"))
            tryVerify(function() { return view.page.selecting })
            view.page.deleteSelectedNow()
            tryVerify(function() { return Probe.toasts.indexOf(Probe.databaseWriteFailedTip()) >= 0 }, 5000)
            tryVerify(function() { return Probe.ruleCount() === 2 && findChild(view, "rule1") !== null })
            verify(!view.page.selecting)
            nav.back()
        }
    }
}
