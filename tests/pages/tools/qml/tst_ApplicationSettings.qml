import QtQuick
import QtTest
import Dravik.Widgets
import Dravik.Tools

// The application settings' descriptions show whole at the narrow width in
// every language, the insecure-certificate warning above all.
Item {
    id: root
    width: 500
    height: 1400

    Component {
        id: pageComponent
        ApplicationSettingView { anchors.fill: parent }
    }

    TestCase {
        name: "ApplicationSettings"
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
        function cleanupTestCase() { Probe.setLanguage("en") }

        function test_descriptionsShowWhole_data() {
            return [{ tag: "ru", language: "ru" }, { tag: "vi", language: "vi" }, { tag: "en", language: "en" },
                    { tag: "ja", language: "ja" }, { tag: "zh_CN", language: "zh_CN" }]
        }
        function test_descriptionsShowWhole(data) {
            Probe.setLanguage(data.language)
            const page = createTemporaryObject(pageComponent, root)
            const count = page.page.count
            verify(count >= 9)
            let warning = null
            for (let i = 0; i < count; ++i) {
                const row = findByName(page, "switch" + i)
                verify(row, "row " + i)
                const subtitle = findByName(row, "rowSubtitle")
                tryVerify(() => subtitle.text.length > 0)
                verify(!subtitle.truncated, i + ": " + subtitle.text)
                // Inside its row, once the row is laid out.
                const bottom = () => subtitle.mapToItem(row, 0, subtitle.height).y
                tryVerify(() => subtitle.y > 0 && bottom() <= row.height - 8, 2000,
                          i + ": " + bottom() + " in " + row.height)
                if (subtitle.text === Probe.insecureCertificateDesc())
                    warning = subtitle
            }
            verify(warning, "the insecure-certificate row is shown")
        }
    }
}
