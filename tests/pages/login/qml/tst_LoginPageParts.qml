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

        // The configuration status at the top right: the retry button at
        // the page's right margin, the countdown chip left of it and the
        // loading chip left of that, 8 px apart, whichever of them show.
        function test_configStatusStandsFromTheRightEdge() {
            const page = createTemporaryObject(pageComponent, root, { mobile: false })
            const status = findChild(page, "configStatus")
            const retry = findChild(status, "retryButtonFrame")
            const chip = findChild(status, "countdownChip")
            const loading = findChild(status, "loadingChip")
            status.visible = true
            for (const shown of [[retry], [retry, chip], [retry, chip, loading], [chip, loading], [loading]]) {
                for (const item of [retry, chip, loading])
                    item.visible = shown.indexOf(item) >= 0
                status.forceLayout()
                let right = status.width
                for (const item of shown) {
                    compare(item.x + item.width, right, item.objectName + " of " + shown.length)
                    right = item.x - 8
                }
                compare(status.mapToItem(page, status.width, 0).x, page.width - 16)
            }
        }

        // The e-mail field asks input methods for e-mail characters.
        function test_emailFieldHintsEmailCharacters() {
            const page = createTemporaryObject(pageComponent, root, { mobile: false })
            compare(findChild(page, "emailFieldInput").inputMethodHints, Qt.ImhEmailCharactersOnly)
        }
    }
}
