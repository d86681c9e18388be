import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Login

// The sign-in page's toolbar: language, theme and (while the remote
// configuration names one) the customer-service chat.
Row {
    id: root

    property bool desktop: true
    property LoginToolbarModel model: LoginToolbarModel {}

    function openLanguageMenu() { languageMenuLoader.menu().open() }
    function openThemeMenu() { themeMenuLoader.menu().open() }

    // A menu of the toolbar read and made the first time it opens: a page
    // whose menu is never opened never reads or makes it.
    component MenuLoader: Loader {
        // The menu's file, the toolbar it serves and the button it hangs from.
        required property string menuFile
        required property Item toolbar
        required property Item button

        // Open: the button's tool tip stays hidden, as the menu covers it.
        readonly property bool shown: item !== null && item.opened
        active: false
        function menu() {
            if (!active) {
                setSource(menuFile, { toolbar: toolbar, parent: button })
                active = true
            }
            return item
        }
        function toggle() {
            const shown = menu()
            shown.opened ? shown.close() : shown.open()
        }
    }

    spacing: 25

    AuthToolbarButton {
        id: languageFrame
        desktop: root.desktop
        ToolButton {
            id: languageButton
            objectName: "languageButton"
            height: 40
            leftPadding: 10
            rightPadding: 10
            ToolTip.visible: hovered && !languageMenuLoader.shown
            ToolTip.text: L10n.language
            onClicked: languageMenuLoader.toggle()
            contentItem: Row {
                spacing: 6
                SvgIcon {
                    width: 20
                    height: 20
                    anchors.verticalCenter: parent.verticalCenter
                    source: AuthKit.icon("translate")
                    color: languageFrame.foreground
                }
                Text {
                    objectName: "languageLabel"
                    visible: text !== ""
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.model.languageLabel
                    font.pixelSize: 12 * Theme.textScale
                    font.bold: true
                    color: languageFrame.foreground
                }
            }
            MenuLoader {
                id: languageMenuLoader
                menuFile: "LoginLanguageMenu.qml"
                toolbar: root
                button: languageButton
            }
        }
    }

    AuthToolbarButton {
        id: themeFrame
        desktop: root.desktop
        ToolButton {
            id: themeButton
            objectName: "themeButton"
            width: 40
            height: 40
            ToolTip.visible: hovered && !themeMenuLoader.shown
            ToolTip.text: L10n.themeMode
            onClicked: themeMenuLoader.toggle()
            contentItem: Item {
                SvgIcon {
                    anchors.centerIn: parent
                    width: 20
                    height: 20
                    source: AuthKit.icon("palette")
                    color: themeFrame.foreground
                }
                Rectangle {
                    objectName: "themeDot"
                    visible: root.model.themeMode !== "system"
                    x: parent.width / 2 + 3
                    y: parent.height / 2 + 3
                    width: 9
                    height: 9
                    radius: 4.5
                    color: AuthKit.themeDotColor(root.model.themeMode)
                    border.width: 1
                    border.color: root.desktop ? AuthKit.white() : Theme.colors.surface
                }
            }
            MenuLoader {
                id: themeMenuLoader
                menuFile: "LoginThemeMenu.qml"
                toolbar: root
                button: themeButton
            }
        }
    }

    AuthToolbarButton {
        id: serviceFrame
        visible: root.model.customerServiceVisible
        desktop: root.desktop
        ToolButton {
            objectName: "customerServiceButton"
            width: 40
            height: 40
            ToolTip.visible: hovered
            ToolTip.text: L10n.onlineCustomerService
            onClicked: root.model.openCustomerService(root)
            contentItem: SvgIcon {
                source: AuthKit.icon("headset")
                color: serviceFrame.foreground
            }
        }
    }
}
