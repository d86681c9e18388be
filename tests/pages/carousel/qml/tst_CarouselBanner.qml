import QtQuick
import QtTest
import Dravik.Carousel
import Dravik.RichText

// The banner as drawn: the picture fills the box and stays inside its
// rounded corners; an address that fails shows the failure box.
Item {
    id: root
    width: 420
    height: 400

    // A plain red picture, 40 x 20.
    readonly property string red: "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAACgAAAAUCAIAAABwJOjsAAAAJElEQVR4nO3NMQ0AAAwEofdvupVxCwk7uy3RrGKxWCwWi8WJB336HQ594lo5AAAAAElFTkSuQmCC"

    Component {
        id: bannerComponent
        CarouselBanner { width: 300 }
    }

    TestCase {
        id: test
        name: "CarouselBanner"
        when: windowShown

        function isRed(color) { return color.r > 0.9 && color.g < 0.15 && color.b < 0.15 }

        function test_pictureClippedToTheCorners() {
            const banner = createTemporaryObject(bannerComponent, root, {
                items: [{"Carouselimages": root.red, "Carouseladdress": ""}] })
            const picture = findChild(banner, "bannerImage")
            tryCompare(picture, "status", RichImage.Ready)
            waitForRendering(banner)
            const shot = grabImage(banner)
            verify(isRed(shot.pixel(150, banner.height / 2)), "the picture fills the box")
            verify(isRed(shot.pixel(1, banner.height / 2)), "the picture reaches the left edge")
            // Radius 12: the outermost corner pixels lie outside the rounded box.
            for (const [x, y] of [[1, 1], [298, 1], [1, banner.height - 2], [298, banner.height - 2]])
                verify(!isRed(shot.pixel(x, y)), "corner " + x + "," + y + " is clipped")
        }

        // The item keeps no drawn picture of its own: drawn again from the
        // decoded image when it grows and when it shows again after hiding.
        function test_pictureDrawnAgainAfterAResizeAndAHide() {
            const banner = createTemporaryObject(bannerComponent, root, {
                items: [{"Carouselimages": root.red, "Carouseladdress": ""}] })
            const picture = findChild(banner, "bannerImage")
            tryCompare(picture, "status", RichImage.Ready)
            waitForRendering(banner)
            banner.width = 400
            waitForRendering(banner)
            let shot = grabImage(banner)
            verify(isRed(shot.pixel(380, banner.height / 2)), "the picture fills the wider box")
            verify(!isRed(shot.pixel(398, 1)), "the new corner is clipped")
            banner.visible = false
            waitForRendering(root)
            banner.visible = true
            waitForRendering(banner)
            shot = grabImage(banner)
            verify(isRed(shot.pixel(200, banner.height / 2)), "the picture is back after the hide")
        }

        function test_failedAddressShowsTheFailureBox() {
            const banner = createTemporaryObject(bannerComponent, root, {
                items: [{"Carouselimages": "http://127.0.0.1:9/none.png", "Carouseladdress": ""}] })
            const picture = findChild(banner, "bannerImage")
            tryCompare(picture, "status", RichImage.Error, 10000)
            verify(findChild(banner, "bannerFailed").visible)
            verify(!findChild(banner, "bannerLoading").visible)
        }
    }
}
