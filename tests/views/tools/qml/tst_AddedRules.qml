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
