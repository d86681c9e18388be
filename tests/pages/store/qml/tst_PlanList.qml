import QtQuick
import QtTest
import Dravik.Widgets
import Dravik.Store

// The plan list page over the fake panel: the filter bar follows the paged
// view and switches pages, a card's Buy spinner follows only its own plan,
// a sold-out card cannot be bought; the order card's actions and copy row.
Item {
    id: root
    width: 700
    height: 900

    Component { id: plansPage; PlansFragment { anchors.fill: parent } }
    Component { id: ordersPage; OrdersFragment { anchors.fill: parent } }

    readonly property string catalogue: JSON.stringify({ data: [
        { id: 1, name: "Basic", month_price: 1000, year_price: 10000, capacity_limit: 3,
          content: '[{"feature": "HD streaming"}, {"feature": "Games", "support": false}]' },
        { id: 2, name: "Gone", month_price: 500, capacity_limit: 0 },
        { id: 3, name: "Lifetime", onetime_price: 0 } ] })

    TestCase {
        name: "PlanList"
        when: windowShown

        function part(item, name) {
            const found = findChild(item, name)
            verify(found, name)
            return found
        }
        function cardNamed(item, name) {
            const cards = []
            const walk = function(node) {
                if (node.objectName === "planCard" && node.card && node.card.name === name && node.visible)
                    cards.push(node)
                for (let i = 0; i < (node.children ? node.children.length : 0); ++i)
                    walk(node.children[i])
                if (node.contentItem && node.contentItem !== node)
                    walk(node.contentItem)
            }
            walk(item)
            return cards.length > 0 ? cards[0] : null
        }
        function init() { panelFake.reset() }

        function loadedPage() {
            const page = createTemporaryObject(plansPage, root)
            tryVerify(() => panelFake.pendingCount("fetchPlans") === 1)
            verify(part(page, "plansLoading").visible)
            verify(panelFake.completeJsonText("fetchPlans", root.catalogue))
            tryVerify(() => part(page, "planView").visible)
            waitForRendering(page)
            return page
        }

        function test_filterBarSwitchesPages() {
            const page = loadedPage()
            const bar = part(page, "planFilterBar")
            const pager = part(page, "planPager")
            compare(bar.position, 0)
            mouseClick(part(bar, "filterTab2"))
            tryCompare(pager, "currentIndex", 2)
            tryVerify(() => Math.abs(bar.position - 2) < 0.01)
            // The highlight stands under the third tab.
            const highlight = part(bar, "filterHighlight")
            tryVerify(() => Math.abs(highlight.x - (3 + 2 * bar.tabWidth)) < 1)
            mouseClick(part(bar, "filterTab1"))
            tryCompare(pager, "currentIndex", 1)
        }

        function test_buySpinnerFollowsOnlyItsPlanAndSoldOutIsDisabled() {
            const page = loadedPage()
            const basic = cardNamed(page, "Basic")
            const gone = cardNamed(page, "Gone")
            verify(basic && gone)
            compare(part(basic, "stockText").text, "Remaining 3")
            compare(part(gone, "stockText").text, "Sold out")
            compare(part(basic, "priceText").text, "¥10.00")
            // Tapping the second chip chooses Yearly.
            mouseClick(part(basic, "periodChip1"))
            tryCompare(part(basic, "priceText"), "text", "¥100.00")
            compare(part(basic, "priceSuffix").text, "/Yearly")

            const buy = part(basic, "buyButton")
            const goneBuy = part(gone, "buyButton")
            verify(!goneBuy.active)
            mouseClick(goneBuy)
            compare(panelFake.callCount("fetchPlanDetail"), 0)
            mouseClick(buy)
            tryVerify(() => panelFake.pendingCount("fetchPlanDetail") === 1)
            compare(panelFake.args("fetchPlanDetail", 0)[0], 1)
            verify(part(buy, "buySpinner").visible)
            verify(!buy.active)
            verify(!part(goneBuy, "buySpinner").visible)
            verify(panelFake.fail("fetchPlanDetail", "Subscription plan does not exist"))
            tryVerify(() => !part(buy, "buySpinner").visible)
            verify(buy.active)
        }

        function test_emptyAndFailedCatalogue() {
            const page = createTemporaryObject(plansPage, root)
            tryVerify(() => panelFake.pendingCount("fetchPlans") === 1)
            verify(panelFake.fail("fetchPlans", "Server said no"))
            tryVerify(() => part(page, "plansError").visible)
            mouseClick(part(page, "plansRetry"))
            tryVerify(() => panelFake.pendingCount("fetchPlans") === 1)
            verify(panelFake.completeJsonText("fetchPlans", '{"data": []}'))
            tryVerify(() => part(page, "plansEmpty").visible)
            verify(!part(page, "planView").visible)
        }

        function test_orderCardActions() {
            const page = createTemporaryObject(ordersPage, root)
            tryVerify(() => panelFake.pendingCount("fetchOrders") === 1)
            verify(panelFake.completeJsonText("fetchOrders", JSON.stringify({ data: [
                { trade_no: "T1", plan_id: 1, period: "month_price", total_amount: 1000, status: 0, created_at: 1700000000,
                  plan: { id: 1, name: "Basic" } },
                { trade_no: "T2", plan_id: 1, period: "year_price", total_amount: 9000, status: 3, created_at: 1700000000,
                  paid_at: 1700000100, plan: { id: 1, name: "Basic" } } ] })))
            tryVerify(() => part(page, "orderList").visible)
            waitForRendering(page)
            const list = part(page, "orderList")
            const first = list.itemAtIndex(0)
            const second = list.itemAtIndex(1)
            verify(first && second)
            verify(part(first, "actionRow").visible)
            verify(!part(second, "actionRow").visible)
            verify(!part(first, "paidRow").visible)
            verify(part(second, "paidRow").visible)
            compare(part(first, "statusChip").children[0].text, "Waiting payment")
            mouseClick(part(first, "cancelButton"))
            tryVerify(() => panelFake.pendingCount("cancelOrder") === 1)
            compare(panelFake.args("cancelOrder", 0)[0], "T1")
            tryVerify(() => !part(list.itemAtIndex(0), "cancelButton").enabled)
            verify(part(list.itemAtIndex(0), "cancelSpinner").visible)
            verify(part(list.itemAtIndex(0), "payButton").enabled)
            verify(panelFake.completeJsonText("cancelOrder", "false"))
            tryVerify(() => part(list.itemAtIndex(0), "cancelButton").enabled)
        }
    }
}
