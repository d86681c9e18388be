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
            ToolTip.visible: hovered
            ToolTip.text: L10n.language
            onClicked: {
                const menu = languageMenuLoader.menu()
                menu.opened ? menu.close() : menu.open()
            }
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
            // Made the first time it opens: a page whose language menu is
            // never opened never reads or makes it.
            Loader {
                id: languageMenuLoader
                active: false
                function menu() {
                    if (!active) {
                        setSource("LoginLanguageMenu.qml", { toolbar: root, parent: languageButton })
                        active = true
                    }
                    return item
                }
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
            ToolTip.visible: hovered
            ToolTip.text: L10n.themeMode
            onClicked: {
                const menu = themeMenuLoader.menu()
                menu.opened ? menu.close() : menu.open()
            }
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
            // Made the first time it opens: a page whose theme menu is never
            // opened never makes its entries.
            Loader {
                id: themeMenuLoader
                active: false
                function menu() {
                    if (!active) {
                        setSource("LoginThemeMenu.qml", { toolbar: root, parent: themeButton })
                        active = true
                    }
                    return item
                }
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
