import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Tools

// The index of the advanced settings: five rows, each opening its section
// beside the page (400 wide, no blur). The network and DNS sections open in
// frames made here; the DNS frame carries the DNS reset.
BaseScaffold {
    id: root
    objectName: "advancedConfigView"

    property AdvancedConfigPage page: ownPage
    readonly property string iconBase: "qrc:/qt/qml/Dravik/Tools/icons/"
    readonly property string frameUrl: "qrc:/qt/qml/Dravik/Tools/SectionFrame.qml"
    title: L10n.advancedConfig

    AdvancedConfigPage { id: ownPage }

    Flickable {
        ScrollBar.vertical: CommonScrollBar {}
        id: flick
        anchors.fill: parent
        contentHeight: rows.height + 20
        clip: true
        Column {
            id: rows
            width: flick.width
            SectionRow {
                objectName: "networkRow"
                text: L10n.network
                subtitle: L10n.networkDesc
                iconName: "vpn_key"
                page: root.frameUrl
                pageProperties: ({ title: L10n.network, source: ToolsRoutes.page("network") })
            }
            SectionRow {
                objectName: "onDemandRow"
                text: L10n.onDemand
                subtitle: L10n.onDemandDesc
                iconName: "ssid_chart"
                readonly property string own: ToolsRoutes.page("onDemand")
                page: own !== "" ? own : root.frameUrl
                pageProperties: own !== "" ? ({}) : ({ title: L10n.onDemand, source: "" })
            }
            SectionRow {
                objectName: "dnsRow"
                text: "DNS"
                subtitle: L10n.dnsDesc
                iconName: "dns"
                page: root.frameUrl
                pageProperties: ({ title: "DNS", source: ToolsRoutes.page("dns"), dnsReset: root.page })
            }
            SectionRow {
                objectName: "addedRulesRow"
                text: L10n.addedRules
                subtitle: L10n.controlGlobalAddedRules
                iconName: "rule"
                page: ToolsRoutes.page("addedRules")
            }
            SectionRow {
                objectName: "scriptRow"
                text: L10n.script
                subtitle: L10n.overrideScript
                iconName: "code"
                readonly property string own: ToolsRoutes.page("scripts")
                page: own !== "" ? own : root.frameUrl
                pageProperties: own !== "" ? ({}) : ({ title: L10n.script, source: "" })
            }
        }
    }

    component SectionRow: ListItem {
        property string iconName: ""
        width: parent ? parent.width : 0
        kind: "open"
        maxWidth: 400
        blur: false
        leadingIcon: "qrc:/qt/qml/Dravik/Tools/icons/" + iconName + ".svg"
    }
}
