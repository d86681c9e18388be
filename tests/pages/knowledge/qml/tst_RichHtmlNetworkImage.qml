import QtQuick
import QtQuick.Window
import QtTest
import Dravik.Widgets
import Dravik.RichText

// Article images: a failed image shows the icon, its alt text and Retry,
// and Retry loads it again under a new identity; an image without a usable
// address takes no room; a view without a width lays out at the screen's.
Item {
    id: root
    width: 600
    height: 800

    Component { id: imageComponent; RichHtmlNetworkImage {} }
    Component {
        id: unbounded
        Row { RichHtmlView { article: true; content: "<p>Unbounded</p>" } }
    }

    TestCase {
        name: "RichHtmlNetworkImage"
        when: windowShown

        function part(item, name) {
            const found = findChild(item, name)
            verify(found, name)
            return found
        }

        function test_failedImageShowsIconAltAndRetryThatLoadsAgain() {
            const image = createTemporaryObject(imageComponent, root, { src: simBase + "/assets/missing.png", maxWidth: 300, alt: "Settings page" })
            tryCompare(image, "status", RichImage.Error, 10000)
            verify(part(image, "imageFailure").visible)
            verify(part(image, "imageFailureIcon").visible)
            const alt = part(image, "imageFailureAlt")
            verify(alt.visible)
            compare(alt.text, "Settings page")
            const retry = part(image, "imageRetry")
            verify(retry.visible)
            verify(image.identity.endsWith("#0"))
            mouseClick(retry)
            compare(image.reloadCount, 1)
            verify(image.identity.endsWith("#1"))
            tryCompare(image, "status", RichImage.Error, 10000)
            mouseClick(retry)
            verify(image.identity.endsWith("#2"))
        }

        function test_failedImageWithoutAltShowsIconAndRetryOnly() {
            const image = createTemporaryObject(imageComponent, root, { src: simBase + "/assets/missing.png", maxWidth: 300 })
            tryCompare(image, "status", RichImage.Error, 10000)
            verify(!part(image, "imageFailureAlt").visible)
            verify(part(image, "imageRetry").visible)
        }

        function test_loadedAndBlankImages() {
            const image = createTemporaryObject(imageComponent, root, { src: simBase + "/assets/notice-banner.png", maxWidth: 240 })
            compare(image.height, 140)
            tryCompare(image, "status", RichImage.Ready, 10000)
            // 480 x 180 shown 240 wide, 8 above and below.
            compare(image.height, 90 + 16)
            const blank = createTemporaryObject(imageComponent, root, { src: "   ", maxWidth: 240 })
            compare(blank.height, 0)
        }

        function test_unboundedWidthTakesTheScreens() {
            const row = createTemporaryObject(unbounded, root)
            const view = row.children[0]
            compare(view.layoutWidth, Screen.width)
            tryVerify(() => view.width === Screen.width)
        }
    }
}
