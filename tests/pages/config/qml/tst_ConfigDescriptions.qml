import QtQuick
import QtTest
import Dravik.Widgets
import Dravik.Config

// Setting descriptions wrap whole at the narrow width in the long languages,
// and second counts take the language's plural form.
Item {
    id: root
    width: 500
    height: 1400

    ConfigView {
        id: page
        anchors.fill: parent
    }

    TestCase {
        name: "ConfigDescriptions"
        when: windowShown

        function findByName(item, name) {
            if (item.objectName === name)
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = findByName(item.children[i], name)
                if (found)
                    return found
            }
            return null
        }
        function cleanupTestCase() { cells.setLanguage("en") }

        function test_descriptionsWrapWhole_data() {
            return [{ tag: "ru", language: "ru" }, { tag: "vi", language: "vi" }, { tag: "en", language: "en" }]
        }
        function test_descriptionsWrapWhole(data) {
            cells.setLanguage(data.language)
            for (const name of ["authenticationItem", "allowLanItem", "ipv6Item"]) {
                const row = findByName(page, name)
                if (!row)
                    continue
                const subtitle = findByName(row, "rowSubtitle")
                verify(subtitle, name)
                tryVerify(() => subtitle.text.length > 0)
                verify(!subtitle.truncated, name + ": " + subtitle.text)
                verify(row.height >= subtitle.y + subtitle.height, name)
            }
            waitForRendering(root)
            grabImage(root).save("/tmp/config-descriptions-" + data.language + ".png")
        }

        function test_secondCountsTakeTheirForm() {
            cells.setLanguage("ru")
            const subtitle = findByName(findByName(page, "keepAliveItem"), "rowSubtitle")
            verify(subtitle)
            compare(subtitle.text, "30 секунд")
            cells.setLanguage("en")
            compare(subtitle.text, "30 sec")
        }
    }
}
