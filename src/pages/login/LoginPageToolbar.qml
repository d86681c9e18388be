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
    // The language entries are made the first time the menu opens: their
    // labels are each language's own name, and laying those out pulls in
    // the fallback fonts of their scripts (several megabytes for the CJK
    // one), which a page nobody opens the menu on never needs.
    property bool languageEntriesMade: false

    function openLanguageMenu() { languageMenu.open() }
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
            onClicked: languageMenu.opened ? languageMenu.close() : languageMenu.open()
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
            ToolbarMenu {
                id: languageMenu
                objectName: "languageMenu"
                y: languageButton.height + 4
                // Before the pop-up lays itself out, so it opens at its full size.
                onAboutToShow: root.languageEntriesMade = true
                // Made once over the fixed values: a choice changes the
                // labels and marks in place, never the entries themselves
                // (an entry destroyed while it is triggered leaves the menu open).
                Repeater {
                    model: root.languageEntriesMade ? root.model.languageValues : []
                    ToolbarMenuEntry {
                        required property string modelData
                        required property int index
                        readonly property var entry: root.model.languages[index]
                        objectName: "language_" + modelData
                        text: entry ? entry.label : ""
                        current: entry ? entry.checked : false
                        onTriggered: {
                            languageMenu.close()
                            root.model.chooseLanguage(modelData)
                        }
                    }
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
