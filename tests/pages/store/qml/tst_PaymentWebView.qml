import QtQuick
import QtTest
import Dravik.Widgets
import Dravik.Store

// The payment page in the real browser: the provider's page (the panel
// simulator) follows its Pay link at once and lands on a success address,
// which closes the page with true.
Item {
    id: root
    width: 700
    height: 700

    Component { id: webPage; PaymentWebViewPage { anchors.fill: parent } }
    Component { id: signalSpy; SignalSpy {} }

    TestCase {
        name: "PaymentWebView"
        when: windowShown

        function test_aRedirectToASuccessAddressClosesThePage() {
            verify(simBase !== "")
            const model = storeModels.webView(simBase + "/pay/SMOKE1?auto=1")
            const closed = signalSpy.createObject(root, { target: model, signalName: "closeRequested" })
            const page = createTemporaryObject(webPage, root, { model: model })
            verify(page.browser)
            tryCompare(closed, "count", 1, 60000)
            compare(closed.signalArguments[0][0], true)
            verify(model.paymentHandled)
        }
    }
}
