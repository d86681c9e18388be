import QtQuick
import QtTest
import Dravik.Widgets
import Dravik.Login

// The registration page over the fake panel: the spinner until the panel's
// configuration arrives, then the fields it asks for; the inline Turnstile
// check against the panel simulator's stand-in script hands its token over.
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

    TestCase {
        name: "RegisterPage"
        when: windowShown

        function init() { fakePanel.reset() }
        function cleanup() { root.width = 1000 }

        function openWith(configJson) {
            const page = createTemporaryObject(pageComponent, root)
            verify(findChild(page, "registerLoading").visible)
            tryVerify(() => fakePanel.pendingCount("fetchEmailWhitelistConfig") === 1)
            verify(fakePanel.completeJsonText("fetchEmailWhitelistConfig", configJson))
            tryVerify(() => !page.vm.configLoading)
            verify(!findChild(page, "registerLoading").visible)
            verify(findChild(page, "registerDesktopLayout").visible)
            return page
        }

        // The back arrow is there in the narrow layout too, in its mobile style.
        function test_backArrowInBothLayouts() {
            root.width = 500
            const page = createTemporaryObject(pageComponent, root)
            tryVerify(() => fakePanel.pendingCount("fetchEmailWhitelistConfig") === 1)
            verify(fakePanel.completeJsonText("fetchEmailWhitelistConfig", '{}'))
            tryVerify(() => !page.vm.configLoading)
            tryVerify(() => page.mobile)
            const back = findChild(page, "registerBackButton")
            verify(back.visible)
            verify(!back.desktop)
            const arrow = findChild(back, "authBackButton")
            verify(arrow.visible && arrow.width > 0)
            root.width = 1000
            tryVerify(() => !page.mobile)
            verify(back.visible && back.desktop)
        }

        function test_formFollowsTheConfiguration() {
            const page = openWith('{"is_email_verify": 1, "is_invite_force": 1, "enable_register_captcha": 1,'
                                  + ' "email_whitelist_suffix": ["@x.com", "@y.org"]}')
            verify(findChild(page, "suffixSlot"))
            verify(findChild(page, "registerCodeRow").visible)
            verify(findChild(page, "registerCaptchaRow").visible)
            verify(!findChild(page, "registerHumanCheck").visible)
            tryVerify(() => fakePanel.pendingCount("fetchPpanelCaptchaGenerate") === 1)

            // Nothing typed: the fields say what is missing and nothing is sent.
            mouseClick(findChild(page, "registerButton"))
            tryVerify(() => page.vm.emailError !== "")
            compare(findChild(page, "registerInviteFieldError").text, "Please input the invitation code")
            compare(findChild(page, "registerCaptchaFieldError").text, "Please enter the registration captcha")
            compare(fakePanel.callCount("registerAccount"), 0)
        }

        function test_plainPanelAsksForTheFullAddressOnly() {
            const page = openWith('{}')
            verify(!findChild(page, "suffixSlot"))
            verify(!findChild(page, "registerCodeRow").visible)
            verify(!findChild(page, "registerCaptchaRow").visible)
            verify(!findChild(page, "registerHumanCheck").visible)
            compare(findChild(page, "registerEmailFieldInput").placeholderText, "Please input the full email address")
        }

        function test_inlineTurnstileHandsItsTokenToThePage() {
            const page = openWith('{"enable_register_turnstile": 1, "turnstile_site_key": "0x4AAAAAAA_site-key"}')
            verify(findChild(page, "registerHumanCheck").visible)
            compare(findChild(page, "registerTurnstile").implicitHeight, 72)
            tryVerify(() => page.vm.hasHumanToken, 60000)
        }
    }
}
