import QtQuick
import QtTest
import Dravik.Widgets
import Dravik.Login

// The sign-in pages do not load the web engine until a web check is shown;
// then it loads and the check works. One process per file: nothing before
// this test has loaded the engine.
Item {
    id: root
    width: 1000
    height: 900

    Navigator {
        id: navigator
        root: true
        anchors.fill: parent
    }

    Component {
        id: pageComponent
        RegisterPage { anchors.fill: parent }
    }
    Component {
        id: turnstileInline
        PpanelTurnstileInline { width: 400 }
    }

    SignalSpy {
        id: tokenSpy
        signalName: "tokenReceived"
    }

    TestCase {
        name: "WebEngineOnDemand"
        when: windowShown

        function test_theEngineLoadsWithTheFirstCheckShown() {
            fakePanel.reset()
            const page = createTemporaryObject(pageComponent, root)
            tryVerify(() => fakePanel.pendingCount("fetchEmailWhitelistConfig") === 1)
            // A panel that asks for no check: the page shows, the engine stays out.
            verify(fakePanel.completeJsonText("fetchEmailWhitelistConfig", '{}'))
            tryVerify(() => !page.vm.configLoading)
            verify(findChild(page, "registerDesktopLayout").visible)
            verify(!findChild(page, "registerHumanCheck").visible)
            // An unusable key shows no check either.
            createTemporaryObject(turnstileInline, root, { siteKey: " " })
            wait(50)
            verify(!testSupport.webEngineMapped())

            const view = createTemporaryObject(turnstileInline, root, { siteKey: "0x4AAAAAAA_site-key" })
            verify(testSupport.webEngineMapped())
            tokenSpy.clear()
            tokenSpy.target = view
            tokenSpy.wait(60000)
            compare(tokenSpy.signalArguments[0][0], "sim-turnstile-token")
        }
    }
}
