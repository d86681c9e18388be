import QtQuick
import QtTest
import Dravik.Widgets
import Dravik.Login

Item {
    id: root
    width: 1400
    height: 1100

    Component {
        id: backgroundComponent
        AuthPageBackground {}
    }

    TestCase {
        name: "AuthPageBackground"
        when: windowShown

        function picture(background) {
            return findChild(background, "desktopBackground")
        }

        // The picture (1600 x 1000, cropped to fill) is drawn at the size it
        // covers, in steps of an eighth, never above its own size, and still
        // covers the whole page.
        function test_pictureDrawnAtTheSizeItCovers_data() {
            return [
                { tag: "1000 x 720", width: 1000, height: 720, drawn: Qt.size(1200, 750) },
                { tag: "700 x 560", width: 700, height: 560, drawn: Qt.size(1000, 625) },
                { tag: "1400 x 1100", width: 1400, height: 1100, drawn: Qt.size(1600, 1000) },
            ]
        }
        function test_pictureDrawnAtTheSizeItCovers(data) {
            const background = createTemporaryObject(backgroundComponent, root, { width: data.width, height: data.height })
            const image = picture(background)
            verify(image)
            tryCompare(image, "status", Image.Ready)
            compare(Screen.devicePixelRatio, 1)
            compare(image.sourceSize, data.drawn)
            compare(image.width, data.width)
            compare(image.height, data.height)
            verify(image.paintedWidth >= data.width - 1 && image.paintedHeight >= data.height - 1)
            // Resizing the page draws it again for the new size.
            background.width = data.width / 2
            background.height = data.height / 2
            tryVerify(() => image.sourceSize.width < data.drawn.width)
            tryCompare(image, "status", Image.Ready)
        }

        // On mobile the page colour shows and the picture is never loaded.
        function test_mobileLoadsNoPicture() {
            const background = createTemporaryObject(backgroundComponent, root, { width: 400, height: 700, mobile: true })
            verify(!picture(background))
            verify(findChild(background, "headerBand").visible)
            background.mobile = false
            tryVerify(() => picture(background) !== null)
        }
    }
}
