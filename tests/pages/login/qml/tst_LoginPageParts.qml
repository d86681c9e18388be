import QtQuick
import QtTest
import Dravik.Widgets
import Dravik.Login

Item {
    id: root
    width: 800
    height: 600

    Component {
        id: bannerComponent
        AuthFormErrorBanner {
            width: 300
        }
    }
    Component {
        id: pageComponent
        LoginPage {
            width: 800
            height: 600
        }
    }

    TestCase {
        name: "LoginPageParts"
        when: windowShown

        // The banner's body is made with the first message and then kept,
        // so a cleared message leaves an empty body, not a missing one.
        function test_bannerBodyIsMadeWithTheFirstMessage() {
            const banner = createTemporaryObject(bannerComponent, root)
            verify(!findChild(banner, "errorBannerText"))
            compare(banner.implicitHeight, 0)
            banner.message = "The service did not answer"
            const text = findChild(banner, "errorBannerText")
            verify(text)
            compare(text.text, "The service did not answer")
            verify(banner.implicitHeight > 24)
            banner.message = ""
            verify(findChild(banner, "errorBannerText") === text)
            compare(text.text, "")
        }

        // A start in one layout makes only that one; the other is made when
        // the window first switches to it and both are then kept, so the
        // switch stays live both ways.
        function test_eachLayoutIsMadeWhenFirstShownAndKept() {
            const page = createTemporaryObject(pageComponent, root, { mobile: false })
            const desktop = findChild(page, "desktopLayout")
            const mobile = findChild(page, "mobileLayout")
            verify(desktop.item)
            verify(desktop.visible)
            verify(!mobile.item)
            verify(!findChild(page, "mobileErrorBanner"))
            page.mobile = true
            verify(mobile.item)
            verify(mobile.visible)
            verify(!desktop.visible)
            verify(findChild(page, "mobileErrorBanner"))
            const made = mobile.item
            page.mobile = false
            verify(desktop.visible)
            verify(mobile.item === made)
            page.mobile = true
            verify(mobile.item === made)
        }

        // The desktop form's error banner is read and made with the first
        // error only: a page that shows none never makes it (nor reads its
        // detail dialog).
        function test_desktopBannerIsNotMadeWithoutAnError() {
            const page = createTemporaryObject(pageComponent, root, { mobile: false })
            const desktop = findChild(page, "desktopLayout")
            verify(desktop.item)
            compare(page.vm.errorText, "")
            verify(!findChild(page, "errorBanner"))
            page.openErrorDetail()
            verify(!findChild(page, "errorBanner"))
        }
    }
}
