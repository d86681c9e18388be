import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Login

// The sign-in toolbar's theme menu: the modes, the pure-black switch and the
// theme settings. Its own file, read the first time the menu opens.
ToolbarMenu {
    id: themeMenu

    // The sign-in toolbar the menu belongs to (its model).
    required property Item toolbar

    objectName: "themeMenu"
    y: parent ? parent.height + 4 : 0

    ToolbarMenuEntry {
        objectName: "theme_system"
        text: L10n.auto_
        leadingIcon: "brightness_auto"
        current: themeMenu.toolbar.model.themeMode === "system"
        onTriggered: themeMenu.toolbar.model.chooseTheme("system", themeMenu.toolbar)
    }
    ToolbarMenuEntry {
        objectName: "theme_light"
        text: L10n.light
        leadingIcon: "light_mode"
        current: themeMenu.toolbar.model.themeMode === "light"
        onTriggered: themeMenu.toolbar.model.chooseTheme("light", themeMenu.toolbar)
    }
    ToolbarMenuEntry {
        objectName: "theme_dark"
        text: L10n.dark
        leadingIcon: "dark_mode"
        current: themeMenu.toolbar.model.themeMode === "dark"
        onTriggered: themeMenu.toolbar.model.chooseTheme("dark", themeMenu.toolbar)
    }
    MenuSeparator {}
    // Not an entry: the switch stores and closes the menu.
    Item {
        objectName: "pureBlackTile"
        implicitWidth: pureBlackRow.implicitWidth + 24
        width: parent ? parent.width : implicitWidth
        implicitHeight: 44
        Row {
            id: pureBlackRow
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10
            SvgIcon {
                width: 20
                height: 20
                anchors.verticalCenter: parent.verticalCenter
                source: AuthKit.icon("contrast")
                color: themeMenu.toolbar.model.pureBlack ? Theme.colors.primary : Theme.colors.onSurfaceVariant
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: L10n.pureBlackMode
                font.pixelSize: 14 * Theme.textScale
                color: Theme.colors.onSurface
            }
            // The kit's switch: its thumb is drawn by every
            // renderer, the software one included.
            CommonSwitch {
                objectName: "pureBlackSwitch"
                anchors.verticalCenter: parent.verticalCenter
                checked: themeMenu.toolbar.model.pureBlack
                onToggled: function(value) {
                    themeMenu.toolbar.model.setPureBlack(value)
                    themeMenu.close()
                }
            }
        }
    }
    MenuSeparator {}
    ToolbarMenuEntry {
        objectName: "theme_settings"
        text: L10n.theme
        leadingIcon: "tune"
        chevron: true
        onTriggered: themeMenu.toolbar.model.chooseTheme("settings", themeMenu.toolbar)
    }
}
