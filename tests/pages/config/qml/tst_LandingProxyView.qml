import QtQuick
import QtQuick.Controls
import QtTest
import Dravik.Widgets
import Dravik.Config

// The chain proxy page drawn over a real preference file: add through the
// edit page (port checked), enable and disable set the profile up, the store
// is written sealed.
Item {
    id: root
    width: 1000
    height: 800

    Item {
        id: area
        anchors.fill: parent
        Loader {
            id: pageLoader
            anchors.fill: parent
            active: false
            sourceComponent: LandingProxyView {}
        }
    }
    Navigator {
        id: nav
        anchors.fill: parent
        root: true
        backdrop: area
    }

    TestCase {
        name: "LandingProxyView"
        when: windowShown

        function named(item, name) {
            if (!item)
                return null
            if (item.objectName === name && item.visible !== false)
                return item
            const kids = item.children || []
            for (let i = 0; i < kids.length; ++i) {
                const found = named(kids[i], name)
                if (found)
                    return found
            }
            if (item.contentItem && item.contentItem !== item) {
                const found = named(item.contentItem, name)
                if (found)
                    return found
            }
            return null
        }
        function init() {
            stores.reset()
            pageLoader.active = true
        }
        function cleanup() {
            while (nav.topEntry)
                nav.topEntry.dismiss(true)
            pageLoader.active = false
        }

        function test_addEnableDisable() {
            const page = pageLoader.item
            tryCompare(page.page, "loading", false)
            verify(named(page, "landingEmpty").visible)
            mouseClick(named(page, "addButton"))
            tryVerify(function() { return nav.topEntry && named(nav.topEntry.surface, "landingProxyEditPage") })
            const edit = named(nav.topEntry.surface, "landingProxyEditPage")
            tryVerify(function() { return named(edit, "serverFieldInput") !== null })
            named(edit, "serverFieldInput").text = " 10.0.0.1 "
            const port = named(edit, "portFieldInput")
            port.text = "abc"
            mouseClick(named(edit, "saveButton"))
            tryVerify(function() { return named(edit, "portFieldError") && named(edit, "portFieldError").text !== "" })
            compare(named(edit, "portFieldError").text, "Please enter valid port (1-65535)")
            verify(nav.topEntry !== null)
            port.text = "1081"
            mouseClick(named(edit, "saveButton"))
            tryCompare(page.page.items, "length", 1)
            compare(page.page.items[0].title, "10.0.0.1:1081")
            verify(stores.sealedLandingStore().startsWith("enc1:"))
            compare(stores.applies, 0)

            tryVerify(function() { return named(page, "enableButton") !== null })
            mouseClick(named(page, "enableButton"))
            tryCompare(stores, "applies", 1)
            tryVerify(function() { return named(page, "inUseChip") !== null })
            verify(JSON.parse(stores.landingStore()).activeId !== null)
            mouseClick(named(page, "disableButton"))
            tryCompare(stores, "applies", 2)
            compare(JSON.parse(stores.landingStore()).activeId, null)
        }
    }
}
