import QtQuick
import QtTest
import Dravik.Widgets
import Dravik.Dashboard

Item {
    id: root
    width: 700
    height: 720

    DashboardPage {
        id: page
        anchors.fill: parent
    }

    TestCase {
        name: "Dashboard"
        when: windowShown

        function findByType(item, predicate) {
            if (predicate(item))
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = findByType(item.children[i], predicate)
                if (found)
                    return found
            }
            return null
        }

        function test_connectTogglesAndLabelsFollow() {
            verify(Dashboard.tappable)
            compare(Dashboard.blockedText, "")
            compare(Dashboard.innerLabel, L10n.openConnect)
            Dashboard.tapConnect()
            tryCompare(Dashboard, "running", true)
            compare(Dashboard.innerLabel, L10n.disconnecting)
            verify(Dashboard.systemProxyEnabled)
            Dashboard.tapConnect()
            tryCompare(Dashboard, "running", false)
        }

        function test_modeStripAppliesTheTappedMode() {
            const strip = findByType(page, it => it.hasOwnProperty("textScale") && it.implicitHeight === 36)
            verify(strip !== null)
            compare(Dashboard.mode, 0)
            mouseClick(strip, strip.width * 0.75, strip.height / 2)
            tryCompare(Dashboard, "mode", 1)
            mouseClick(strip, strip.width * 0.25, strip.height / 2)
            tryCompare(Dashboard, "mode", 0)
        }

        function test_featureSheetShowsTheOfferedCardsInOrder() {
            compare(Dashboard.featureWidgets, ["networkDetection", "tunButton", "systemProxyButton", "intranetIp", "campusNetwork",
                                               "landingProxyButton", "addedRulesButton", "overrideScriptsButton"])
            page.openFeatures()
            const grid = findByType(page.Window.contentItem, it => it.hasOwnProperty("crossAxisCount") && it.crossAxisCount === 8)
            verify(grid !== null)
            let shown = 0
            for (let i = 0; i < grid.children.length; ++i)
                if (grid.children[i].visible)
                    ++shown
            // Every offered card but the campus card, which comes from elsewhere.
            compare(shown, 7)
            page.closeFeatures()
            tryCompare(grid, "visible", false)
        }

        function test_switchesWriteTheirSettings() {
            const tun = Dashboard.tunEnabled
            Dashboard.setTunEnabled(!tun)
            compare(Dashboard.tunEnabled, !tun)
            Dashboard.setTunEnabled(tun)
            Dashboard.setSystemProxyEnabled(false)
            verify(!Dashboard.systemProxyEnabled)
            Dashboard.setSystemProxyEnabled(true)
        }
    }
}
