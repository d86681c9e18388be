import QtQuick
import QtTest
import Dravik.Widgets
import Dravik.Dashboard

Item {
    id: root
    width: 700
    height: 720

    // As in the application: the page under the root navigator that opens
    // its sheets.
    Item {
        id: area
        anchors.fill: parent
        DashboardPage {
            id: page
            anchors.fill: parent
        }
    }
    Navigator {
        id: nav
        anchors.fill: parent
        root: true
        backdrop: area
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

        // From the keyboard: Tab goes from the connect button to the bottom
        // card's mode strip, then to the top row; each stop draws its focus
        // ring, and Space or Enter activates it as a tap would.
        function test_keyboardOrderAndActivation() {
            const order = []
            for (let i = 0; i < 30; ++i) {
                keyClick(Qt.Key_Tab)
                const focused = root.Window.activeFocusItem
                if (focused && focused.objectName.length > 0 && order.indexOf(focused.objectName) < 0)
                    order.push(focused.objectName)
            }
            const at = name => order.indexOf(name)
            verify(at("connectButton") >= 0, order.join(" "))
            verify(at("connectButton") < at("modeSegment_0"), order.join(" "))
            verify(at("modeSegment_0") < at("modeSegment_1"), order.join(" "))
            verify(at("modeSegment_1") < at("coreStatusPillTarget"), order.join(" "))
            verify(at("coreStatusPillTarget") < at("noticeCenterButtonTarget"), order.join(" "))
            verify(at("noticeCenterButtonTarget") < at("featureButtonTarget"), order.join(" "))

            for (let i = 0; i < 30 && root.Window.activeFocusItem.objectName !== "modeSegment_1"; ++i)
                keyClick(Qt.Key_Tab)
            const segment = root.Window.activeFocusItem
            compare(segment.objectName, "modeSegment_1")
            verify(findByType(segment, it => it.objectName === "focusRing").visible)
            compare(Dashboard.mode, 0)
            keyClick(Qt.Key_Space)
            tryCompare(Dashboard, "mode", 1)
            keyClick(Qt.Key_Tab, Qt.ShiftModifier)
            compare(root.Window.activeFocusItem.objectName, "modeSegment_0")
            keyClick(Qt.Key_Return)
            tryCompare(Dashboard, "mode", 0)

            for (let i = 0; i < 30 && root.Window.activeFocusItem.objectName !== "featureButtonTarget"; ++i)
                keyClick(Qt.Key_Tab)
            keyClick(Qt.Key_Space)
            tryCompare(nav, "count", 1)
            nav.topEntry.dismiss()
            tryCompare(nav, "count", 0)
        }

        function isGrid(it) { return it.hasOwnProperty("crossAxisCount") && it.crossAxisCount === 8 }

        function test_featureSheetShowsTheOfferedCardsInOrder() {
            compare(Dashboard.featureWidgets, ["networkDetection", "tunButton", "systemProxyButton", "intranetIp", "campusNetwork",
                                               "landingProxyButton", "addedRulesButton", "overrideScriptsButton"])
            const entry = page.openFeatures()
            verify(entry !== null)
            // Wider than 600: the kit's side sheet, at most 360, with its close button.
            compare(entry.kind, OverlayKind.SideSheet)
            const grid = findByType(root, isGrid)
            verify(grid !== null)
            let shown = 0
            for (let i = 0; i < grid.children.length; ++i)
                if (grid.children[i].visible)
                    ++shown
            // Every offered card, the campus card included.
            compare(shown, 8)
            const sheet = findByType(root, it => it.objectName === "featureSheet")
            verify(sheet.width <= 360)
            verify(findByType(sheet, it => it.objectName === "sheetCloseButton" && it.visible) !== null)
            entry.dismiss()
            tryVerify(() => findByType(root, isGrid) === null)
        }

        function test_switchOptionsAreTheKitsRows() {
            const entry = page.openSwitchOptions("tun")
            const row = key => findByType(root, it => it.objectName === "switchRow_" + key)
            tryVerify(() => row("tunStack") !== null)
            verify(row("tun") !== null)
            verify(row("autoSetSystemDns") !== null)
            const before = Dashboard.switchValues.autoSetSystemDns
            row("autoSetSystemDns").toggled(!before)
            compare(Dashboard.switchValues.autoSetSystemDns, !before)
            row("autoSetSystemDns").toggled(before)
            entry.dismiss()
            tryVerify(() => row("tun") === null)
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
