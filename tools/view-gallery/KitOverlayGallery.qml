import QtQuick
import QtQuick.Controls
import Dravik.Widgets

// The kit's pages for the navigators: "scaffold" (page scaffold with
// search, chips, loading bar and floating button), "settings" (settings
// rows), "dialog" (an input dialog open) and "sheet" (a sheet open: bottom
// on mobile widths, side otherwise). Holds the window's root navigator.
Item {
    id: root

    property string page: ""
    readonly property bool handles: ["scaffold", "settings", "dialog", "sheet"].indexOf(page) >= 0
    readonly property OverlayHost navigator: nav

    property bool demoToggle: true
    property string demoMode: "rule"
    property string demoText: "127.0.0.1"

    Item {
        id: content
        anchors.fill: parent
        Loader {
            anchors.fill: parent
            active: root.page === "scaffold"
            sourceComponent: scaffoldPage
        }
        Loader {
            anchors.fill: parent
            active: root.page === "settings" || root.page === "dialog" || root.page === "sheet"
            sourceComponent: settingsPage
        }
    }
    Navigator {
        id: nav
        objectName: "rootNavigator"
        anchors.fill: parent
        root: true
        backdrop: content
    }
    Component.onCompleted: Qt.callLater(function() {
        if (root.page === "dialog")
            nav.openDialog("qrc:/qt/qml/Dravik/Widgets/InputDialog.qml",
                           { title: L10n.value, value: "8.8.8.8", resetValue: "1.1.1.1", maxLength: 64 })
        else if (root.page === "sheet")
            nav.openSheet(sheetContent, {})
    })

    Component {
        id: sheetContent
        AdaptiveSheetScaffold {
            title: L10n.settings
            Column {
                width: parent.width
                Repeater {
                    model: [L10n.proxies, L10n.profiles, L10n.connections, L10n.resources]
                    ListItem {
                        required property string modelData
                        width: parent.width
                        text: modelData
                        subtitle: L10n.noData
                    }
                }
            }
        }
    }

    Component {
        id: scaffoldPage
        CommonScaffold {
            title: L10n.logs
            isLoading: true
            searchEnabled: true
            floatingActionButton: Component {
                AppShape {
                    width: 56
                    height: 56
                    radius: Theme.floatingButtonRadius
                    color: Theme.colors.primaryContainer
                    SvgIcon {
                        anchors.centerIn: parent
                        width: 24
                        height: 24
                        source: "add"
                        color: Theme.colors.onPrimaryContainer
                    }
                }
            }
            actions: [
                ToolButton { icon.source: "qrc:/qt/qml/Dravik/Widgets/icons/delete.svg" }
            ]
            Component.onCompleted: { controller.addKeyword("google.com"); controller.addKeyword("DIRECT") }
            ListView {
                anchors.fill: parent
                model: 12
                delegate: ListItem {
                    required property int index
                    width: ListView.view.width
                    text: "[INFO] " + L10n.connections + " #" + (index + 1)
                    subtitle: "2026-12-17 03:00:0" + (index % 10)
                }
            }
        }
    }

    Component {
        id: settingsPage
        CommonScaffold {
            title: L10n.settings
            Flickable {
                anchors.fill: parent
                contentHeight: rows.height
                Column {
                    id: rows
                    width: parent.width
                    ListHeader { width: parent.width; title: L10n.settings; isFirst: true }
                    ListItem {
                        width: parent.width
                        kind: "toggle"
                        text: L10n.systemProxy
                        subtitle: L10n.tun
                        isOn: root.demoToggle
                        onToggled: function(v) { root.demoToggle = v }
                    }
                    ListItem {
                        width: parent.width
                        kind: "options"
                        text: L10n.theme
                        options: ["rule", "global", "direct"]
                        value: root.demoMode
                        subtitle: root.demoMode
                        onChosen: function(v) { if (v !== undefined) root.demoMode = v }
                    }
                    ListItem {
                        width: parent.width
                        kind: "input"
                        text: L10n.value
                        value: root.demoText
                        subtitle: root.demoText
                        maxLength: 64
                        onSubmitted: function(v) { if (v !== undefined) root.demoText = v }
                    }
                    ListHeader { width: parent.width; title: L10n.about; subtitle: L10n.noData }
                    ListItem {
                        width: parent.width
                        kind: "open"
                        text: L10n.profiles
                        subtitle: "a, b, c"
                        maxWidth: 400
                        page: "qrc:/qt/qml/Dravik/Widgets/ListInputPage.qml"
                        pageProperties: ({ title: L10n.profiles, items: ["a", "b", "c", "a"], maxLength: 512 })
                    }
                    ListItem { width: parent.width; text: L10n.about; subtitle: "Dravik" }
                }
            }
        }
    }
}
