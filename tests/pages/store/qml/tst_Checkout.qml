import QtQuick
import QtTest
import Dravik.Widgets
import Dravik.Store

// The checkout dialog's buttons, status area and countdown label over the
// fake panel on a fake clock, and the payment page's views over a fake
// browser: spinner, bar, error panel with Retry, history, leave dialog,
// device request and the success address.
Item {
    id: root
    width: 700
    height: 900

    Component { id: dialogView; PaymentCheckoutDialog {} }
    Component { id: webPage; PaymentWebViewPage { anchors.fill: parent } }
    Component {
        id: fakeBrowser
        Item {
            property url url
            property bool canGoBack: false
            property int backs: 0
            property int reloads: 0
            property var answers: []
            signal loadStarted(string url)
            signal loadProgress(int percent)
            signal loadStopped(string url)
            signal loadFailed(bool mainFrame, string kind, string description)
            signal navigationRequested(string url)
            signal permissionRequested(string origin, int feature)
            function goBack() { backs++ }
            function reload() { reloads++ }
            function answerPermission(origin, feature, granted) { answers.push([origin, feature, granted]) }
        }
    }

    TestCase {
        name: "Checkout"
        when: windowShown

        function part(item, name) {
            const found = findChild(item, name)
            verify(found, name)
            return found
        }
        function initTestCase() { fakeClock.install() }
        function cleanupTestCase() { fakeClock.uninstall() }
        function init() { panelFake.reset() }

        // Dark modules on a light quiet zone whatever the theme: scanners
        // often cannot read an inverted code.
        function test_qrCodeIsDarkOnLightInBothThemes_data() {
            return [{ tag: "light", dark: false }, { tag: "dark", dark: true }]
        }
        function test_qrCodeIsDarkOnLightInBothThemes(data) {
            storeModels.setDark(data.dark)
            try {
                compare(Theme.dark, data.dark)
                const model = storeModels.checkoutDialog(true, "qr://pay/T1")
                const dialog = createTemporaryObject(dialogView, root, { model: model })
                const code = part(dialog, "qrCode")
                verify(code.visible)
                waitForRendering(dialog)
                // The window's picture, read at the code's place in it.
                const shot = grabImage(root)
                const at = code.mapToItem(root, 0, 0)
                const px = (x, y) => shot.pixel(Math.round(at.x) + x, Math.round(at.y) + y)
                const light = (x, y) => { const c = px(x, y); return c.r > 0.9 && c.g > 0.9 && c.b > 0.9 }
                const dark = (x, y) => { const c = px(x, y); return c.r < 0.16 && c.g < 0.16 && c.b < 0.16 }
                if (shotDir.length > 0)
                    shot.save(shotDir + "/qr-" + data.tag + ".png")
                // The finder pattern's corner module is the code's first
                // dark pixel on the diagonal; a light quiet zone of at least
                // four modules (7 px each for this 21-module code) lies
                // above and left of it.
                let corner = -1
                for (let i = 0; i < code.width && corner < 0; ++i)
                    if (dark(i, i)) corner = i
                verify(corner >= 28, "quiet zone " + corner)
                for (let i = 0; i < corner; ++i) {
                    verify(light(i, corner + 2), "light at column " + i)
                    verify(light(corner + 2, i), "light at row " + i)
                }
                verify(dark(corner + 2, corner + 20))
                // The box round the code is the code's own paper.
                compare(part(dialog, "qrBox").color, code.background)
            } finally {
                storeModels.setDark(false)
            }
        }

        function test_qrDialogButtonsAndCountdown() {
            const model = storeModels.checkoutDialog(true, "qr://pay/T1")
            const dialog = createTemporaryObject(dialogView, root, { model: model })
            verify(part(dialog, "qrBox").visible)
            verify(part(dialog, "qrCode").visible)
            verify(!part(dialog, "qrFailure").visible)
            verify(part(dialog, "scanHint").visible)
            compare(part(dialog, "dialogTitle").text, "Scan code to pay")
            const paid = part(dialog, "iHavePaidButton")
            const think = part(dialog, "thinkAgainButton")
            compare(paid.text, "I have paid")
            waitForRendering(dialog)
            mouseClick(paid)
            tryVerify(() => part(dialog, "checkingRow").visible)
            verify(!paid.enabled)
            verify(!think.enabled)
            compare(panelFake.args("checkOrderStatus"), ["T1"])
            verify(panelFake.completeJsonText("checkOrderStatus", "0"))
            tryVerify(() => part(dialog, "statusNote").visible)
            compare(part(dialog, "statusNoteText").text, "Order to be paid")
            verify(!part(dialog, "scanHint").visible)
            verify(think.enabled)
            compare(paid.text, "I have paid (10s)")
            verify(!paid.enabled)
            for (let s = 9; s >= 1; --s) {
                fakeClock.advance(1000)
                compare(paid.text, "I have paid (" + s + "s)")
                verify(!paid.enabled)
            }
            fakeClock.advance(1000)
            compare(paid.text, "I have paid")
            verify(paid.enabled)
            // Paid on the second press: closes and calls back.
            const calls = storeModels.paidCalls()
            mouseClick(paid)
            verify(panelFake.completeJsonText("checkOrderStatus", "3"))
            tryVerify(() => storeModels.paidCalls() === calls + 1)
        }

        function test_confirmationModeAndFailedCode() {
            const confirm = createTemporaryObject(dialogView, root, { model: storeModels.checkoutDialog(false, null) })
            verify(!part(confirm, "qrBox").visible)
            verify(part(confirm, "paymentHint").visible)
            verify(!part(confirm, "scanHint").visible)
            compare(part(confirm, "dialogTitle").text, "Payment confirmation")
            verify(confirm.implicitWidth <= 400)
            // QR mode with an empty content: the failure box.
            const empty = createTemporaryObject(dialogView, root, { model: storeModels.checkoutDialog(true, "") })
            verify(part(empty, "qrBox").visible)
            verify(part(empty, "qrFailure").visible)
            verify(!part(empty, "qrCode").visible)
            verify(empty.implicitWidth <= 360)
        }

        function test_thinkAgainAsksAfterTheCheck() {
            const model = storeModels.checkoutDialog(false, null)
            const dialog = createTemporaryObject(dialogView, root, { model: model })
            waitForRendering(dialog)
            mouseClick(part(dialog, "thinkAgainButton"))
            tryVerify(() => panelFake.pendingCount("checkOrderStatus") === 1)
            verify(panelFake.fail("checkOrderStatus", "down"))
            tryVerify(() => model.confirmingCancel)
            tryVerify(() => part(dialog, "cancelConfirm").visible)
            mouseClick(part(dialog, "returnButton"))
            tryVerify(() => !model.confirmingCancel)
        }

        function test_webViewPageOverAFakeBrowser() {
            const model = storeModels.webView("https://pay.example/T1")
            const page = createTemporaryObject(webPage, root, { model: model, browserComponent: fakeBrowser })
            const browser = page.browser
            verify(browser)
            compare(String(browser.url), "https://pay.example/T1")
            const closed = signalSpy.createObject(root, { target: model, signalName: "closeRequested" })
            verify(part(page, "loadingSpinner").visible)
            verify(part(page, "progressBar").visible)
            browser.loadStarted("https://pay.example/T1")
            browser.loadProgress(50)
            compare(model.progress, 0.5)
            verify(part(page, "determinate").visible)
            // Progress alone does not redraw the page: the spinner stays.
            verify(part(page, "loadingSpinner").visible)
            browser.loadStopped("https://pay.example/T1")
            verify(!part(page, "loadingSpinner").visible)
            verify(!part(page, "progressBar").visible)

            browser.loadFailed(false, "WebEngineView.ConnectionErrorDomain", "sub-resource")
            verify(!part(page, "errorPanel").visible)
            browser.loadFailed(true, "WebEngineView.ConnectionErrorDomain", "Connection refused")
            verify(part(page, "errorPanel").visible)
            verify(!part(page, "browser").visible)
            compare(part(page, "errorText").text, "ConnectionErrorDomain: Connection refused")
            mouseClick(part(page, "retryButton"))
            compare(browser.reloads, 1)
            verify(!part(page, "errorPanel").visible)
            verify(part(page, "browser").visible)

            // Back: through the history first, then the leave dialog.
            browser.canGoBack = true
            mouseClick(part(page, "webBack"))
            compare(browser.backs, 1)
            browser.canGoBack = false
            mouseClick(part(page, "webBack"))
            tryVerify(() => part(page, "leaveDialog").visible)
            mouseClick(part(page, "continueButton"))
            tryVerify(() => !part(page, "leaveDialog").visible)
            compare(closed.count, 0)

            // A device request is asked, and denied without consent.
            browser.permissionRequested("https://pay.example", PaymentWebViewModel.Camera)
            tryVerify(() => part(page, "permissionDialog").visible)
            compare(part(page, "permissionFeature").text, "Camera")
            mouseClick(part(page, "denyButton"))
            compare(browser.answers.length, 1)
            compare(browser.answers[0][2], false)

            // The first success address closes the page with true.
            browser.navigationRequested("https://pay.example/return?trade_status=TRADE_SUCCESS")
            compare(closed.count, 1)
            compare(closed.signalArguments[0][0], true)
            browser.navigationRequested("https://pay.example/pay/success")
            compare(closed.count, 1)
        }

        function test_leavingGivesUp() {
            const model = storeModels.webView("https://pay.example/T2")
            const page = createTemporaryObject(webPage, root, { model: model, browserComponent: fakeBrowser })
            const closed = signalSpy.createObject(root, { target: model, signalName: "closeRequested" })
            mouseClick(part(page, "webBack"))
            tryVerify(() => part(page, "leaveDialog").visible)
            mouseClick(part(page, "giveUpButton"))
            compare(closed.count, 1)
            compare(closed.signalArguments[0][0], false)
        }

        function test_leavingDeclaresPaid() {
            const second = storeModels.webView("https://pay.example/T3")
            const page2 = createTemporaryObject(webPage, root, { model: second, browserComponent: fakeBrowser })
            const closed2 = signalSpy.createObject(root, { target: second, signalName: "closeRequested" })
            mouseClick(part(page2, "webBack"))
            tryVerify(() => part(page2, "leaveDialog").visible)
            mouseClick(part(page2, "paidButton"))
            compare(closed2.count, 1)
            compare(closed2.signalArguments[0][0], true)
        }
    }

    Component { id: signalSpy; SignalSpy {} }
}
