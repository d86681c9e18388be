import QtQuick
import QtTest
import Dravik.Manager
import Dravik.Pages

// The home page's layouts: the floating tab bar up to a view width of 600,
// the side bar above; the current page stays with its state across the
// switch; tapping a tab or a rail destination changes the page.
Item {
    id: host
    width: 1000
    height: 700

    HomePage {
        id: home
        anchors.fill: parent
    }

    Component {
        id: subPage
        Item {}
    }

    TestCase {
        name: "HomePage"
        when: windowShown

        function find(name) { return findChild(home, name) }

        function test_layoutsAroundSixHundred() {
            Shell.layout(0, 0)
            Shell.layout(600, 700)
            host.width = 600
            compare(Shell.mobile, true)
            tryCompare(find("tabBar"), "visible", true)
            compare(find("navigationRail").visible, false)

            Shell.layout(601, 700)
            host.width = 601
            compare(Shell.mobile, false)
            tryCompare(find("navigationRail"), "visible", true)
            compare(find("tabBar").visible, false)
        }

        function test_pageKeepsItsStateAcrossLayouts() {
            Shell.layout(1000, 700)
            Shell.toPage("profile")
            compare(Home.currentLabel, "profile")
            const page = find("page_profile")
            verify(page !== null)
            const stack = findChild(page, "pageStack")
            stack.push(subPage)
            compare(stack.depth, 2)
            Shell.layout(500, 700)
            compare(Home.currentLabel, "profile")
            compare(find("page_profile"), page)
            compare(stack.depth, 2)
            verify(page.visible)
            // Back in the wide layout pops the sub-page inside the page.
            Shell.layout(1000, 700)
            Home.back(false)
            tryCompare(stack, "depth", 1)
            // Logs are a wide-layout page only: asking for it in the mobile
            // layout shows the first page.
            Shell.layout(500, 700)
            Shell.toPage("logs")
            compare(Home.currentLabel, "dashboard")
        }

        function test_tapsChangeThePage() {
            Shell.layout(500, 700)
            Shell.toPage("dashboard")
            const tab = find("tab_plans")
            verify(tab !== null)
            mouseClick(tab)
            compare(Home.currentLabel, "plans")
            Shell.layout(1000, 700)
            const rail = find("rail_profile")
            verify(rail !== null)
            mouseClick(rail)
            compare(Home.currentLabel, "profile")
            compare(Shell.navigation.currentIndex, 3) // dashboard, logs, plans, profile
        }
    }
}
