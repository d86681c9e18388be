import QtQuick
import QtTest
import Dravik.Widgets
import Dravik.Config

Item {
    id: root
    width: 700
    height: 900

    Item {
        id: area
        anchors.fill: parent
        ConfigView {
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
        name: "ConfigView"
        when: windowShown

        function findByName(item, name) {
            if (item.objectName === name)
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = findByName(item.children[i], name)
                if (found)
                    return found
            }
            return null
        }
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
        function visibleRows() {
            const rows = findByType(page, it => it.objectName === "uaItem").parent
            let n = 0
            for (let i = 0; i < rows.children.length; ++i)
                if (rows.children[i].visible && rows.children[i].height > 0)
                    ++n
            return n
        }
        function cleanup() {
            for (let i = 0; i < 5 && nav.count > 0; ++i)
                nav.back()
            tryCompare(nav, "count", 0)
            cells.reset()
        }

        function test_authenticationOffLeavesThirteenRows() {
            compare(visibleRows(), 13)
            verify(!findByName(page, "accountItem").visible)
            compare(findByName(page, "passwordItem").height, 0)
            mouseClick(findByName(page, "authenticationItem"))
            tryCompare(findByName(page, "accountItem"), "visible", true)
            compare(visibleRows(), 15)
            compare(findByName(page, "accountItem").subtitle.length, 8)
            compare(findByName(page, "passwordItem").subtitle, ConfigSettings.passwordMask)
            mouseClick(findByName(page, "authenticationItem"))
            tryCompare(findByName(page, "accountItem"), "visible", false)
            compare(visibleRows(), 13)
        }

        // Each general row leads with its own icon, drawn: the thirteen shown
        // with authentication off and the account and password rows after.
        function test_everyGeneralRowHasItsIcon() {
            const rows = findByType(page, it => it.objectName === "uaItem").parent
            mouseClick(findByName(page, "authenticationItem"))
            tryCompare(findByName(page, "accountItem"), "visible", true)
            const seen = {}
            let count = 0
            for (let i = 0; i < rows.children.length; ++i) {
                const row = rows.children[i]
                if (!row.visible || row.height <= 0)
                    continue
                ++count
                verify(row.leadingIcon !== undefined && row.leadingIcon !== "", row.objectName + " has an icon")
                verify(!seen[row.leadingIcon], row.objectName + " has an icon of its own")
                seen[row.leadingIcon] = true
                const icon = findByType(row, it => it.source !== undefined && String(it.source) === row.leadingIcon)
                verify(icon && icon.visible && icon.width === 24, row.objectName + " draws its icon")
                const title = findByName(row, "rowTitle")
                const at = title.mapToItem(row, 0, 0)
                verify(at.x >= icon.mapToItem(row, 0, 0).x + 24, row.objectName + ": the title follows the icon")
            }
            compare(count, 15)
            grabImage(root).save("/tmp/config-icons-quicktest.png")
            mouseClick(findByName(page, "authenticationItem"))
            tryCompare(findByName(page, "accountItem"), "visible", false)
        }

        function test_campusHostsPageRefusesEdits() {
            cells.setHost("api.example.com", "10.1.2.3")
            cells.setCampus(true)
            mouseClick(findByName(page, "hostsItem"))
            tryCompare(nav, "count", 1)
            const hostsPage = findByType(root, it => it.keyLimit !== undefined && it.valueLimit !== undefined)
            verify(hostsPage !== null)
            verify(hostsPage.readOnly)
            compare(hostsPage.keyTitle("api.example.com"), "****.****.****")
            compare(hostsPage.valueSubtitle("10.1.2.3"), "***.***.***.***")
            verify(!findByName(hostsPage, "addButton").visible)
            // Whatever the page hands back, campus mode writes nothing.
            Overlays.safeNestedPop(hostsPage, [["evil.example", "6.6.6.6"]])
            tryCompare(nav, "count", 0)
            compare(cells.hostNames(), ["api.example.com"])
        }

        function test_portRowOpensTheDialog() {
            mouseClick(findByName(page, "portItem"))
            tryVerify(() => findByName(root, "portDialog") !== null)
        }
    }
}
