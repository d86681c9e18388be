import QtQuick
import QtTest
import Dravik.Widgets
import Dravik.Login

Item {
    id: root
    width: 800
    height: 600

    Navigator {
        id: navigator
        root: true
        anchors.fill: parent
    }

    Component {
        id: turnstileInline
        PpanelTurnstileInline { width: 400 }
    }
    Component {
        id: recaptchaInline
        PanelRecaptchaV2Inline { width: 400 }
    }

    SignalSpy {
        id: tokenSpy
        signalName: "tokenReceived"
    }

    TestCase {
        name: "CaptchaViews"
        when: windowShown

        function test_inlineTurnstileGetsTheStubsToken() {
            const view = createTemporaryObject(turnstileInline, root, { siteKey: " 0x4AAAAAAA_site-key " })
            compare(view.implicitHeight, 72)
            tokenSpy.clear()
            tokenSpy.target = view
            tokenSpy.wait(60000)
            compare(tokenSpy.signalArguments[0][0], "sim-turnstile-token")
        }

        function test_inlineRecaptchaGetsTheStubsToken() {
            const view = createTemporaryObject(recaptchaInline, root, { siteKey: "6LcR-abc_DEF" })
            compare(view.implicitHeight, 78)
            tokenSpy.clear()
            tokenSpy.target = view
            tokenSpy.wait(60000)
            compare(tokenSpy.signalArguments[0][0], "sim-recaptcha-token")
        }

        function test_refusedKeyShowsNothing() {
            const view = createTemporaryObject(turnstileInline, root, { siteKey: "bad'key</script>" })
            compare(view.implicitHeight, 0)
            verify(!view.visible)
            verify(!findChild(view, "captchaWebView"))
        }

        function test_dialogsHandOverTheToken() {
            testSupport.openDialog("turnstile", "0x4AAAAAAA_site-key")
            tryVerify(() => testSupport.dialogDone, 60000)
            compare(testSupport.dialogResult, "sim-turnstile-token")
            testSupport.openDialog("recaptchaV3", "6LcR-abc_DEF")
            tryVerify(() => testSupport.dialogDone, 60000)
            compare(testSupport.dialogResult, "sim-recaptcha-token")
        }

        function test_refusedKeyGivesNoneWithoutADialog() {
            testSupport.openDialog("turnstile", "   ")
            tryVerify(() => testSupport.dialogDone, 2000)
            compare(testSupport.dialogResult, "")
            testSupport.openDialog("turnstile", "bad key")
            tryVerify(() => testSupport.dialogDone, 2000)
            compare(testSupport.dialogResult, "")
        }

        function test_cancelGivesNone() {
            // The stand-in never solves a key starting with "unsolved".
            testSupport.openDialog("turnstile", "unsolved-key")
            let cancel = null
            tryVerify(() => (cancel = findChild(navigator, "cancelButton")) !== null, 10000)
            mouseClick(cancel)
            tryVerify(() => testSupport.dialogDone, 10000)
            compare(testSupport.dialogResult, "")
        }
    }
}
