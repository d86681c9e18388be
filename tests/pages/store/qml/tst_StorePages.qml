import QtQuick
import QtTest
import Dravik.Widgets
import Dravik.Store

// The plan detail grid while previews load and with the checking reset card,
// and the payment page's views with the pay button gated by a chosen method.
Item {
    id: root
    width: 700
    height: 900

    Component { id: planPage; PlanDetailPage { anchors.fill: parent } }
    Component { id: paymentPage; PaymentPage { anchors.fill: parent } }

    TestCase {
        name: "StorePages"
        when: windowShown

        function part(item, name) {
            const found = findChild(item, name)
            verify(found, name)
            return found
        }
        function init() { panelFake.reset() }

        function test_previewSpinnersAndCheckingResetCard() {
            panelFake.setRemoteConfigJsonText('{"type": "ppanel"}')
            panelFake.setSessionToken(false)
            const vm = storeModels.planDetail(JSON.stringify({
                id: 7, name: "Pro", transfer_enable: 0, reset_price: 500,
                billing_options: [{ quantity: 1, unit_time: "Month", price: 1000, months: 1, type: "ppanel_q_1" },
                                  { quantity: 3, unit_time: "Month", price: 2700, months: 3, type: "ppanel_q_3" }] }), "")
            const page = createTemporaryObject(planPage, root, { vm: vm })
            tryVerify(() => panelFake.pendingCount("previewPpanelOrder") === 2)
            // The cards are rebuilt with every change: look them up each time.
            const card = () => part(page, "option_ppanel_q_1")
            tryVerify(() => part(card(), "priceSpinner").visible)
            // Tappable while loading.
            compare(vm.selectedIndex, 0)
            waitForRendering(page)
            mouseClick(part(page, "option_ppanel_q_3"))
            compare(vm.selectedIndex, 1)
            // Checking reset card: no reaction.
            const reset = () => part(page, "option_reset_price")
            verify(part(reset(), "checkingSpinner").visible)
            verify(!part(reset(), "tapArea").enabled)
            waitForRendering(page)
            mouseClick(reset())
            compare(vm.selectedIndex, 1)
            verify(panelFake.completeJsonText("previewPpanelOrder", '{"price": 1200, "amount": 1000}'))
            verify(panelFake.completeJsonText("previewPpanelOrder", '{"price": 3600, "amount": 2700}'))
            tryVerify(() => !part(card(), "priceSpinner").visible)
        }

        // A pull past the top refreshes the page, as the frame's button does.
        function test_pullRefreshesThePlanDetail() {
            panelFake.setSessionToken(false)
            const vm = storeModels.planDetail(JSON.stringify({ id: 3, name: "Basic", show: 1, month_price: 999 }), "month_price")
            const page = createTemporaryObject(planPage, root, { vm: vm })
            const scroll = part(page, "planDetailFlick")
            waitForRendering(page)
            verify(!vm.refreshing)
            // A short pull does nothing.
            mouseDrag(scroll, scroll.width / 2, 40, 0, 30, Qt.LeftButton, Qt.NoModifier, 20)
            wait(50)
            verify(!vm.refreshing)
            mouseDrag(scroll, scroll.width / 2, 40, 0, 300, Qt.LeftButton, Qt.NoModifier, 20)
            tryVerify(() => vm.refreshing)
        }

        function test_paymentViewsAndPayGate() {
            const vm = storeModels.payment("T1", 1000, 800)
            const page = createTemporaryObject(paymentPage, root, { vm: vm })
            verify(part(page, "loadingSpinner").visible)
            verify(panelFake.completeJsonText("fetchOrderDetail", '{"trade_no": "T1", "total_amount": 800, "discount_amount": 200, "status": 0}'))
            verify(panelFake.completeJsonText("fetchPaymentMethods",
                '[{"id": 1, "name": "Alipay", "payment": "alipay", "handling_fee_percent": "2.5", "handling_fee_fixed": "100"}, {"id": 2, "name": "USDT", "payment": "crypto"}]'))
            tryVerify(() => part(page, "readyView").visible)
            const pay = part(page, "payButton")
            verify(!pay.enabled)
            mouseClick(part(page, "method_1"))
            tryVerify(() => pay.enabled)
            compare(pay.text, "Pay now ¥9.20")
        }

        function test_paymentErrorView() {
            const vm = storeModels.payment("T1", 1000, 1000)
            const page = createTemporaryObject(paymentPage, root, { vm: vm })
            verify(panelFake.fail("fetchOrderDetail", "Order not found"))
            verify(panelFake.completeJsonText("fetchPaymentMethods", '[]'))
            tryVerify(() => part(page, "errorView").visible)
            verify(part(page, "retryButton").visible)
        }
    }
}
