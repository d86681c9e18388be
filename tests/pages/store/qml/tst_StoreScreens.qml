import QtQuick
import QtTest
import Dravik.Widgets
import Dravik.Store

// Pictures of the store's pages for a person to look at (saved only when
// STORE_SHOT_DIR is set): plan detail in both dialects, the payment page
// loading, failed, ready with a fee method, and the cancel confirmation.
Item {
    id: root
    width: 1000
    height: 900

    Item { id: frame; height: 900 }
    Component { id: planPage; PlanDetailScaffold { anchors.fill: parent } }
    Component { id: paymentPage; PaymentPage { anchors.fill: parent } }

    TestCase {
        name: "StoreScreens"
        when: windowShown

        function shot(item, name) {
            // A scene that stands still renders no further frame: ask for
            // one, else the wait lasts its whole timeout.
            item.Window.window.update()
            verify(waitForRendering(item))
            const image = grabImage(item)
            verify(image.width > 0)
            if (shotDir.length > 0)
                image.save(shotDir + "/" + name + ".png")
        }
        function init() { panelFake.reset() }

        function test_planDetail_data() {
            const rows = []
            for (const w of [500, 700, 1000]) {
                rows.push({ tag: "primary-" + w, width: w, second: false })
                rows.push({ tag: "second-" + w, width: w, second: true })
            }
            return rows
        }
        function test_planDetail(data) {
            frame.width = data.width
            panelFake.setSessionToken(false)
            let plan
            if (data.second) {
                panelFake.setRemoteConfigJsonText('{"type": "ppanel", "renewalTrafficNotice": 1}')
                plan = { id: 7, name: "Pro", transfer_enable: 107374182400, device_limit: 3,
                         billing_options: [{ quantity: 1, unit_time: "Month", price: 1000, months: 1, type: "ppanel_q_1" },
                                           { quantity: 3, unit_time: "Month", price: 2700, list_price: 3000, months: 3, type: "ppanel_q_3" },
                                           { quantity: 7, unit_time: "Day", price: 300, months: 7, type: "ppanel_q_7" }] }
            } else {
                plan = { id: 9, name: "Basic", transfer_enable: 0, unit_price: 1000, month_price: 1000,
                         quarter_price: 2800, year_price: 10000, onetime_price: 30000, reset_price: 500 }
            }
            const vm = storeModels.planDetail(JSON.stringify(plan), "")
            const page = createTemporaryObject(planPage, frame, { vm: vm })
            if (data.second) {
                tryVerify(() => panelFake.pendingCount("previewPpanelOrder") === 3)
                shot(frame, "plan-detail-second-loading-" + data.width)
                verify(panelFake.completeJsonText("previewPpanelOrder", '{"price": 1200, "amount": 1000}'))
                verify(panelFake.completeJsonText("previewPpanelOrder", '{"price": 3600, "amount": 2600}'))
                verify(panelFake.fail("previewPpanelOrder", "refused"))
                wait(50)
            }
            shot(frame, "plan-detail-" + (data.second ? "second-" : "primary-") + data.width)
        }

        function test_payment_data() {
            return [500, 700, 1000].map(w => ({ tag: "w" + w, width: w }))
        }
        function test_payment(data) {
            frame.width = data.width
            const loading = createTemporaryObject(paymentPage, frame, { vm: storeModels.payment("T1", 1000, 1000) })
            shot(frame, "payment-loading-" + data.width)
            verify(panelFake.fail("fetchOrderDetail", "Order not found"))
            verify(panelFake.completeJsonText("fetchPaymentMethods", '[]'))
            tryVerify(() => findChild(loading, "errorView").visible)
            shot(frame, "payment-failed-" + data.width)
            loading.destroy()

            const page = createTemporaryObject(paymentPage, frame, { vm: storeModels.payment("T2024", 1000, 800) })
            verify(panelFake.completeJsonText("fetchOrderDetail", '{"trade_no": "T2024", "total_amount": 800, "discount_amount": 200, "status": 0}'))
            verify(panelFake.completeJsonText("fetchPaymentMethods",
                '[{"id": 1, "name": "Alipay", "payment": "alipay", "handling_fee_percent": "2.5", "handling_fee_fixed": "100"}, {"id": 2, "name": "USDT", "payment": "crypto"}]'))
            tryVerify(() => findChild(page, "readyView").visible)
            page.vm.selectMethod(1)
            shot(frame, "payment-ready-" + data.width)
            page.vm.back()
            tryVerify(() => page.vm.confirmingCancel)
            wait(100)
            shot(root.Window.window.contentItem, "payment-cancel-confirm-" + data.width)
            page.vm.answerCancelConfirm(0)
        }
    }
}
