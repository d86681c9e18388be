import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Dashboard

// The feature sheet's body: the offered cards (Dashboard.featureWidgets, in
// declaration order) on an 8-column masonry grid, each taking 4 columns.
// The cards a later piece brings (campus network) come in as components.
Flickable {
    id: root

    property Component campusCard: null
    signal switchOptionsRequested(string kind)
    signal shortcutRequested(string name)
    signal detectionTipRequested()

    function offered(name) { return Dashboard.featureWidgets.indexOf(name) >= 0 }

    contentHeight: grid.implicitHeight + 32
    clip: true
    boundsBehavior: Flickable.StopAtBounds

    MasonryGrid {
        id: grid
        x: 16
        y: 16
        width: root.width - 32
        height: implicitHeight
        crossAxisCount: 8
        crossAxisSpacing: 8
        mainAxisSpacing: 8

        NetworkDetectionCard {
            objectName: "networkDetectionCard"
            visible: root.offered("networkDetection")
            GridItem.crossAxisCellCount: 4
            onTipRequested: root.detectionTipRequested()
        }
        QuickSwitchCard {
            visible: root.offered("tunButton")
            GridItem.crossAxisCellCount: 4
            infoLabel: L10n.tun
            infoIcon: "qrc:/qt/qml/Dravik/Dashboard/icons/dashboard_chart.svg"
            value: Dashboard.tunEnabled
            onValueToggled: on => Dashboard.setTunEnabled(on)
            onOptionsRequested: root.switchOptionsRequested("tun")
        }
        QuickSwitchCard {
            visible: root.offered("vpnButton")
            GridItem.crossAxisCellCount: 4
            infoLabel: Dashboard.switchTitle("vpn")
            infoIcon: "qrc:/qt/qml/Dravik/Dashboard/icons/dashboard_chart.svg"
            value: Dashboard.vpnEnabled
            onValueToggled: on => Dashboard.setVpnEnabled(on)
            onOptionsRequested: root.switchOptionsRequested("vpn")
        }
        QuickSwitchCard {
            visible: root.offered("systemProxyButton")
            GridItem.crossAxisCellCount: 4
            infoLabel: L10n.systemProxy
            infoIcon: "qrc:/qt/qml/Dravik/Dashboard/icons/dashboard_shuffle.svg"
            value: Dashboard.systemProxyEnabled
            onValueToggled: on => Dashboard.setSystemProxyEnabled(on)
            onOptionsRequested: root.switchOptionsRequested("systemProxy")
        }
        IntranetIpCard {
            visible: root.offered("intranetIp")
            GridItem.crossAxisCellCount: 4
        }
        Loader {
            objectName: "campusCardSlot"
            visible: root.offered("campusNetwork") && root.campusCard !== null
            GridItem.crossAxisCellCount: 4
            sourceComponent: root.campusCard
        }
        QuickShortcutCard {
            visible: root.offered("landingProxyButton")
            GridItem.crossAxisCellCount: 4
            infoLabel: L10n.landingProxy
            infoIcon: "qrc:/qt/qml/Dravik/Dashboard/icons/dashboard_swap.svg"
            onClicked: root.shortcutRequested("landingProxy")
        }
        QuickShortcutCard {
            visible: root.offered("addedRulesButton")
            GridItem.crossAxisCellCount: 4
            infoLabel: L10n.addedRules
            infoIcon: "qrc:/qt/qml/Dravik/Dashboard/icons/dashboard_rule.svg"
            onClicked: root.shortcutRequested("addedRules")
        }
        QuickShortcutCard {
            visible: root.offered("overrideScriptsButton")
            GridItem.crossAxisCellCount: 4
            infoLabel: L10n.overrideScript
            infoIcon: "qrc:/qt/qml/Dravik/Dashboard/icons/dashboard_code.svg"
            onClicked: root.shortcutRequested("overrideScripts")
        }
    }
}
