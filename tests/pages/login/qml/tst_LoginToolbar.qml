import QtQuick
import QtQuick.Controls
import QtTest
import Dravik.Widgets
import Dravik.Login

Item {
    id: root
    width: 800
    height: 600

    Component {
        id: toolbarComponent
        LoginPageToolbar {}
    }

    TestCase {
        name: "LoginPageToolbar"
        when: windowShown

        function init() {
            testSupport.reset()
        }

        function openMenu(toolbar, buttonName, menuName) {
            const button = findChild(toolbar, buttonName)
            verify(button)
            mouseClick(button)
            const menu = findChild(toolbar, menuName)
            tryVerify(() => menu.opened)
            return menu
        }

        function test_languageDefaultThenChinese() {
            const toolbar = createTemporaryObject(toolbarComponent, root, { desktop: true })
            const label = findChild(toolbar, "languageLabel")
            verify(!label.visible)
            compare(toolbar.model.languages[0].value, "system")
            verify(toolbar.model.languages[0].checked)
            const menu = openMenu(toolbar, "languageButton", "languageMenu")
            compare(menu.count, 8)
            verify(menu.itemAt(0).current)
            const entry = menu.itemAt(6)
            compare(entry.objectName, "language_zh_CN")
            mouseClick(entry)
            compare(testSupport.locale, "zh_CN")
            tryVerify(() => label.visible)
            compare(label.text, "中文简体")
            verify(toolbar.model.languages[6].checked)
            verify(!toolbar.model.languages[0].checked)
        }

        // The menu and its entries (each language in its own script) are
        // made on the first opening only, by the button or by
        // openLanguageMenu(); the menu still opens at the height of all eight
        // and is kept with them after.
        function test_languageEntriesMadeOnFirstOpening_data() {
            return [
                { tag: "button", byButton: true },
                { tag: "openLanguageMenu", byButton: false },
            ]
        }

        function test_languageEntriesMadeOnFirstOpening(data) {
            const toolbar = createTemporaryObject(toolbarComponent, root, { desktop: true })
            verify(!findChild(toolbar, "languageMenu"))
            verify(!findChild(toolbar, "language_zh_CN"))
            if (data.byButton) {
                mouseClick(findChild(toolbar, "languageButton"))
            } else {
                toolbar.openLanguageMenu()
            }
            const menu = findChild(toolbar, "languageMenu")
            verify(menu)
            tryVerify(() => menu.opened)
            compare(menu.count, 8)
            tryVerify(() => menu.height >= 8 * 44)
            compare(menu.itemAt(6).text, "中文简体")
            menu.close()
            tryVerify(() => !menu.visible)
            compare(menu.count, 8)
            toolbar.openLanguageMenu()
            tryVerify(() => menu.opened)
            verify(findChild(toolbar, "languageMenu") === menu)
            compare(menu.count, 8)
            mouseClick(menu.itemAt(6))
            compare(testSupport.locale, "zh_CN")
        }

        // Each choice closes the menu, whatever the language it switches to;
        // the entries stay (the same eight, their marks moved).
        function test_languageMenuClosesOnEveryChoice() {
            const toolbar = createTemporaryObject(toolbarComponent, root, { desktop: true })
            const values = ["system", "en", "ja", "ko", "ru", "vi", "zh_CN", "zh_TW", "system"]
            for (let i = 0; i < values.length; ++i) {
                const menu = openMenu(toolbar, "languageButton", "languageMenu")
                const entry = menu.itemAt(values.indexOf(values[i]))
                compare(entry.objectName, "language_" + values[i])
                mouseClick(entry)
                tryVerify(() => !menu.visible, 2000, "closed after choosing " + values[i])
                compare(menu.count, 8)
                compare(testSupport.locale, values[i] === "system" ? "" : values[i])
                verify(menu.itemAt(values.indexOf(values[i])).current, values[i] + " carries the mark")
            }
        }

        // A button's tool tip shows while the pointer rests on it, and not
        // while its menu is open over it.
        function test_toolTipHiddenWhileMenuOpen_data() {
            return [
                { tag: "language", button: "languageButton", menu: "languageMenu", tip: L10n.language },
                { tag: "theme", button: "themeButton", menu: "themeMenu", tip: L10n.themeMode },
            ]
        }

        // Whether the shared tool tip is up on the overlay with this text.
        function toolTipShown(text) {
            const holds = (item) => {
                if (item.text === text)
                    return true
                for (let i = 0; i < item.children.length; ++i)
                    if (holds(item.children[i]))
                        return true
                return false
            }
            const layers = Overlay.overlay.children
            for (let i = 0; i < layers.length; ++i)
                if (layers[i].visible && holds(layers[i]))
                    return true
            return false
        }

        function test_toolTipHiddenWhileMenuOpen(data) {
            const toolbar = createTemporaryObject(toolbarComponent, root, { desktop: true })
            const button = findChild(toolbar, data.button)
            // Hover follows the platform's style hint, off on the offscreen one.
            button.hoverEnabled = true
            mouseMove(button, button.width / 2, button.height / 2)
            tryVerify(() => button.hovered)
            tryVerify(() => toolTipShown(data.tip))
            const menu = openMenu(toolbar, data.button, data.menu)
            tryVerify(() => !toolTipShown(data.tip), 2000, "no tool tip over the open menu")
            menu.close()
            tryVerify(() => !menu.visible)
            mouseMove(button, button.width / 2 + 1, button.height / 2)
            tryVerify(() => toolTipShown(data.tip), 2000, "the tool tip is back once the menu is closed")
        }

        // The theme menu's check mark and chevron sit at the end of their rows.
        function test_themeMenuMarksSitAtTheRowsEnd() {
            const toolbar = createTemporaryObject(toolbarComponent, root, { desktop: true })
            const menu = openMenu(toolbar, "themeButton", "themeMenu")
            tryVerify(() => menu.width > 0 && menu.itemAt(0).width > 0)
            const names = ["theme_system", "theme_settings"]
            for (let i = 0; i < names.length; ++i) {
                let entry = null
                for (let k = 0; k < menu.count; ++k)
                    if (menu.itemAt(k).objectName === names[i])
                        entry = menu.itemAt(k)
                verify(entry, names[i])
                const mark = findChild(entry, "entryTrailing")
                verify(mark && mark.visible, names[i] + " shows its mark")
                const right = mark.mapToItem(entry, mark.width, 0).x
                fuzzyCompare(right, entry.width - entry.rightPadding, 1)
            }
            menu.close()
        }

        function test_themeDotsFollowTheMode() {
            const toolbar = createTemporaryObject(toolbarComponent, root, { desktop: false })
            const dot = findChild(toolbar, "themeDot")
            verify(!dot.visible)
            openMenu(toolbar, "themeButton", "themeMenu")
            mouseClick(findChild(toolbar, "theme_light"))
            compare(testSupport.themeMode, "light")
            tryVerify(() => dot.visible)
            compare(dot.color, AuthKit.themeDotColor("light"))
            openMenu(toolbar, "themeButton", "themeMenu")
            mouseClick(findChild(toolbar, "theme_dark"))
            compare(testSupport.themeMode, "dark")
            compare(dot.color, AuthKit.themeDotColor("dark"))
            openMenu(toolbar, "themeButton", "themeMenu")
            mouseClick(findChild(toolbar, "theme_system"))
            tryVerify(() => !dot.visible)
        }

        function test_pureBlackKeepsTheModeAndClosesTheMenu() {
            const toolbar = createTemporaryObject(toolbarComponent, root, { desktop: true })
            openMenu(toolbar, "themeButton", "themeMenu")
            mouseClick(findChild(toolbar, "theme_dark"))
            const menu = openMenu(toolbar, "themeButton", "themeMenu")
            const toggle = findChild(toolbar, "pureBlackSwitch")
            verify(toggle)
            mouseClick(toggle)
            verify(testSupport.pureBlack)
            compare(testSupport.themeMode, "dark")
            tryVerify(() => !menu.opened)
        }

        function test_customerServiceArrivesWithTheConfiguration() {
            const toolbar = createTemporaryObject(toolbarComponent, root, { desktop: true })
            const button = findChild(toolbar, "customerServiceButton")
            verify(!button.visible)
            testSupport.setCrisp("crisp-site-id")
            tryVerify(() => button.visible)
            testSupport.setCrisp("")
            tryVerify(() => !button.visible)
        }
    }
}
