import QtQuick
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

        // The entries (each language in its own script) are made on the
        // first opening only, by the button or by openLanguageMenu(); the
        // menu still opens at the height of all eight and keeps them after.
        function test_languageEntriesMadeOnFirstOpening_data() {
            return [
                { tag: "button", byButton: true },
                { tag: "openLanguageMenu", byButton: false },
            ]
        }

        function test_languageEntriesMadeOnFirstOpening(data) {
            const toolbar = createTemporaryObject(toolbarComponent, root, { desktop: true })
            const menu = findChild(toolbar, "languageMenu")
            compare(menu.count, 0)
            if (data.byButton) {
                mouseClick(findChild(toolbar, "languageButton"))
            } else {
                toolbar.openLanguageMenu()
            }
            tryVerify(() => menu.opened)
            compare(menu.count, 8)
            tryVerify(() => menu.height >= 8 * 44)
            compare(menu.itemAt(6).text, "中文简体")
            menu.close()
            tryVerify(() => !menu.visible)
            compare(menu.count, 8)
            toolbar.openLanguageMenu()
            tryVerify(() => menu.opened)
            compare(menu.count, 8)
            mouseClick(menu.itemAt(6))
            compare(testSupport.locale, "zh_CN")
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
