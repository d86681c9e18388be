import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Tools

// The tools page: the pages the navigation does not show ("More"), the
// settings pages with the language, and the developer and about pages.
BaseScaffold {
    id: root
    objectName: "toolsView"

    property bool active: true
    property string label: ""
    property real bottomInset: 0
    property ToolsPage page: ownPage
    readonly property string iconBase: "qrc:/qt/qml/Dravik/Tools/icons/"

    title: L10n.tools
    pageActive: active

    ToolsPage { id: ownPage }

    Flickable {
        id: flick
        anchors.fill: parent
        contentHeight: rows.height + 20 + root.bottomInset
        clip: true
        ScrollBar.vertical: CommonScrollBar {}

        Column {
            id: rows
            width: flick.width

            Column {
                objectName: "moreSection"
                width: parent.width
                visible: root.page.moreItems.length > 0
                ListHeader { width: parent.width; title: L10n.more; isFirst: true }
                Repeater {
                    model: root.page.moreItems
                    delegate: ListItem {
                        required property var modelData
                        objectName: "more_" + modelData.label
                        width: rows.width
                        kind: "open"
                        text: modelData.title
                        subtitle: modelData.subtitle
                        leadingIcon: "qrc:/qt/qml/Dravik/Manager/icons/" + modelData.icon + ".svg"
                        page: modelData.url
                        maxWidth: 400
                        blur: false
                    }
                }
            }

            ListHeader { width: parent.width; title: L10n.settings; isFirst: root.page.moreItems.length === 0 }
            ListItem {
                objectName: "languageRow"
                width: parent.width
                kind: "options"
                text: L10n.language
                dialogTitle: L10n.language
                subtitle: root.page.languageText
                leadingIcon: root.iconBase + "language.svg"
                options: root.page.languageOptions
                value: root.page.language
                textOf: function(code) { return root.page.languageLabel(code) }
                onChosen: function(code) { if (code !== undefined) root.page.setLanguage(code) }
            }
            ToolsRow { name: "theme"; text: L10n.theme; subtitle: L10n.themeDesc; iconName: "style"; maxWidth: 350 }
            ToolsRow { name: "config"; text: L10n.basicConfig; subtitle: L10n.basicConfigDesc; iconName: "edit" }
            ToolsRow { name: "advancedConfig"; text: L10n.advancedConfig; subtitle: L10n.advancedConfigDesc; iconName: "build" }
            ToolsRow { name: "application"; text: L10n.application; subtitle: L10n.applicationDesc; iconName: "settings" }

            ListHeader {
                objectName: "otherHeader"
                width: parent.width
                title: L10n.other
                visible: developerRow.visible || aboutRow.visible
            }
            ToolsRow {
                id: developerRow
                objectName: "developerRow"
                name: "developer"
                text: L10n.developerMode
                iconName: "developer_board"
                shown: root.page.developerMode
            }
            ToolsRow { id: aboutRow; objectName: "aboutRow"; name: "about"; text: L10n.about; iconName: "published_with_changes"; maxWidth: 350 }
        }
    }

    // A row that opens one of the settings pages; hidden while that page is
    // not part of this build.
    component ToolsRow: ListItem {
        property string name: ""
        property string iconName: ""
        property bool shown: true
        readonly property string url: ToolsRoutes.page(name)
        objectName: name + "Row"
        width: parent ? parent.width : 0
        kind: "open"
        visible: shown && url !== ""
        leadingIcon: "qrc:/qt/qml/Dravik/Tools/icons/" + iconName + ".svg"
        page: url
        maxWidth: 400
    }
}
