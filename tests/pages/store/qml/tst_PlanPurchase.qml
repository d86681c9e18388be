import QtQuick
import QtTest
import Dravik.Widgets
import Dravik.Store

// The plan detail page's coupon row, coupon card, payment summary and
// "Buy now" over the fake panel.
Item {
    id: root
    width: 700
    height: 1100

    Component { id: planPage; PlanDetailPage { anchors.fill: parent } }

    TestCase {
        name: "PlanPurchase"
        when: windowShown

        function part(item, name) {
            const found = findChild(item, name)
            verify(found, name)
            return found
        }
        function init() { panelFake.reset() }

        function test_couponSummaryAndBuy() {
            panelFake.setSessionToken(false)
            const vm = storeModels.planDetail(JSON.stringify({ id: 3, name: "Basic", show: 1, month_price: 999, transfer_enable: 100 }), "month_price")
            const page = createTemporaryObject(planPage, root, { vm: vm })
            tryVerify(() => part(page, "summaryCard").visible)
            compare(vm.summaryRows[vm.summaryRows.length - 1].value, "¥9.99")
            const check = part(page, "couponCheckButton")
            verify(!check.enabled)
            const input = part(page, "couponInput")
            input.text = "SPRING"
            verify(check.enabled)
            waitForRendering(page)
            mouseClick(check)
            tryVerify(() => part(page, "couponSpinner").visible)
            verify(!check.enabled)
            verify(panelFake.completeJsonText("checkCoupon", '{"code": "SPRING", "name": "Spring sale", "type": 2, "value": 15}'))
            tryVerify(() => part(page, "couponCard").visible)
            compare(part(page, "couponSale").text, "Sale:8.5折")
            compare(vm.summaryRows[vm.summaryRows.length - 1].value, "¥8.49")
            verify(!part(page, "couponError").visible)

            // A refusal: the panel's reason under the input, the card gone.
            mouseClick(check)
            verify(panelFake.fail("checkCoupon", "Coupon expired"))
            tryVerify(() => part(page, "couponError").visible)
            compare(part(page, "couponError").text, "Coupon expired")
            verify(!part(page, "couponCard").visible)

            const buy = part(page, "buyNowButton")
            verify(buy.enabled)
            verify(!part(page, "renewBlockedBanner").visible)
            mouseClick(buy)
            tryVerify(() => panelFake.pendingCount("createOrder") === 1)
            verify(!buy.enabled)
            const args = panelFake.args("createOrder")
            compare(args[0], 3)
            compare(args[1], "month_price")
            verify(!args[2])
        }
    }
}
