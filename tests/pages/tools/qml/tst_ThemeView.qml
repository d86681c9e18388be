import QtQuick
import QtTest
import Dravik.Widgets
import Dravik.Tools

// The theme page: back with a marked colour clears the mark and stays; the
// text-scale slider ignores input while scaling is off.
Item {
    id: root
    width: 400
    height: 900

    Item { id: backdrop; anchors.fill: parent }
    Navigator {
        id: nav
        anchors.fill: parent
        root: true
        backdrop: backdrop
    }
    Component {
        id: themePage
        ThemeView {}
    }

    TestCase {
        name: "ThemeView"
        when: windowShown

        function openPage() {
            Probe.resetTheme()
            nav.push(themePage, {})
            let view = null
            tryVerify(function() { view = findChild(nav, "themeView"); return view !== null && view.width > 0 })
            wait(400) // the page's entrance
            return view
        }

        function test_back_with_a_mark_clears_it_and_stays() {
            const view = openPage()
            const tile = findChild(view, "tile2")
            verify(tile !== null)
            const at = tile.mapToItem(view, tile.width / 2, tile.height / 2)
            mousePress(view, at.x, at.y)
            tryVerify(function() { return view.page.marking }, 3000)
            mouseRelease(view, at.x, at.y)
            verify(findChild(view, "cancelMarkButton").visible)
            verify(!findChild(view, "variantButton").visible)
            verify(!findChild(view, "addTile").visible)
            nav.back()
            tryVerify(function() { return !view.page.marking })
            wait(50)
            verify(findChild(nav, "themeView") !== null)
            // Without a mark, back leaves the page.
            nav.back()
            tryVerify(function() { return findChild(nav, "themeView") === null })
        }

        function test_slider_ignores_input_while_scaling_is_off() {
            const view = openPage()
            const flick = findChild(view, "themeFlick")
            flick.contentY = Math.max(0, flick.contentHeight - flick.height)
            wait(50)
            const slider = findChild(view, "textScaleSlider")
            verify(slider !== null)
            compare(Probe.textScaleEnabled(), false)
            const before = Probe.textScale()
            mouseDrag(slider, 4, slider.height / 2, slider.width - 8, 0)
            mouseClick(slider, slider.width - 2, slider.height / 2)
            compare(Probe.textScale(), before)
            compare(findChild(view, "textScaleLabel").text, "100%")
            // Switched on, the same drag moves the scale.
            mouseClick(findChild(view, "textScaleRow"))
            tryVerify(function() { return Probe.textScaleEnabled() })
            mouseDrag(slider, 4, slider.height / 2, slider.width - 8, 0)
            verify(Probe.textScale() > before)
            nav.back()
            tryVerify(function() { return findChild(nav, "themeView") === null })
        }
    }
}
