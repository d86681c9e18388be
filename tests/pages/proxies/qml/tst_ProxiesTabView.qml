import QtQuick
import QtQuick.Controls
import QtTest
import Dravik.Widgets
import Dravik.Proxies

// The tab view drawn over nine groups: the first page and its neighbour are
// built; a jump from 0 to 5 through the picker builds 0, 4, 5 and 6 only.
Item {
    id: root
    width: 500
    height: 500

    Item { id: backdrop; anchors.fill: parent }
    Navigator {
        id: nav
        anchors.fill: parent
        root: true
        backdrop: backdrop
    }
    Component {
        id: viewPage
        Rectangle {
            color: Theme.colors.surface
            property alias view: tabView
            ProxiesTabView { id: tabView; anchors.fill: parent }
        }
    }

    TestCase {
        name: "ProxiesTabView"
        when: windowShown

        function builtPages(view) {
            const built = []
            for (let i = 0; i < view.model.groupNames.length; ++i)
                if (view.model.isPageBuilt(i))
                    built.push(i)
            return built
        }

        // On opening, the selected first tab lies wholly inside the bar, and
        // every tab shows its group's name as written.
        function test_first_tab_whole_and_names_as_written() {
            const entry = nav.push(viewPage, {})
            let view = null
            tryVerify(function() { view = findChild(nav, "proxiesTabView"); return view !== null && view.width > 0 })
            const tabs = findChild(view, "groupTabs")
            tryCompare(tabs, "count", 9)
            compare(tabs.currentIndex, 0)
            wait(50)
            const first = tabs.itemAt(0)
            tryVerify(function() { return first.width > 0 })
            const at = first.mapToItem(view, 0, 0)
            verify(at.x >= 0, "the first tab starts at " + at.x)
            for (let i = 0; i < tabs.count; ++i) {
                const tab = tabs.itemAt(i)
                compare(tab.text, "Group " + i)
                compare(tab.font.capitalization, Font.MixedCase)
                compare(tab.contentItem.font.capitalization, Font.MixedCase)
            }
            grabImage(root).save("/tmp/proxies-first-tab-quicktest.png")
            nav.back()
            tryVerify(function() { return findChild(nav, "proxiesTabView") === null })
        }

        function test_picker_jump_builds_visited_and_neighbours() {
            const entry = nav.push(viewPage, {})
            let view = null
            tryVerify(function() { view = findChild(nav, "proxiesTabView"); return view !== null })
            compare(view.model.currentIndex, 0)
            compare(builtPages(view), [0, 1])
            const more = findChild(view, "moreButton")
            verify(more && more.visible)
            mouseClick(more)
            let pick = null
            tryVerify(function() { pick = findChild(nav, "pick_Group 5"); return pick !== null && pick.visible })
            grabImage(root).save("/tmp/proxies-picker-quicktest.png")
            mouseClick(pick)
            tryCompare(view.model, "currentIndex", 5)
            compare(builtPages(view), [0, 4, 5, 6])
            wait(50)
            view.scrollToGroupSelected()
            grabImage(root).save("/tmp/proxies-tabs-quicktest.png")
        }
    }
}
