import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Dashboard

// The feature sheet's body: the offered cards (Dashboard.featureCards, the
// card registry in declaration order) on an 8-column masonry grid, each with
// its column span. The cards a later piece brings (campus network) come in
// as components.
Flickable {
    id: root
    ScrollBar.vertical: CommonScrollBar {}

    property Component campusCard: null
    signal switchOptionsRequested(string kind)
    signal shortcutRequested(string name)
    signal detectionTipRequested()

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

        // Not a card: the grid places only visible children.
        Repeater {
            visible: false
            model: Dashboard.featureCards
            delegate: Loader {
                id: slot
                required property var modelData
                objectName: modelData.view === "campus" ? "campusCardSlot"
                          : modelData.view === "detection" ? "networkDetectionCard" : "featureCard_" + modelData.name
                visible: modelData.view !== "campus" || root.campusCard !== null
                GridItem.crossAxisCellCount: modelData.columns
                readonly property string title: modelData.fixedTitle !== "" ? modelData.fixedTitle : L10n[modelData.titleKey]
                readonly property string icon: "qrc:/qt/qml/Dravik/Dashboard/icons/" + modelData.icon + ".svg"
                sourceComponent: modelData.view === "detection" ? detectionCard
                               : modelData.view === "switch" ? switchCard
                               : modelData.view === "intranet" ? intranetCard
                               : modelData.view === "campus" ? root.campusCard : shortcutCard
            }
        }
    }

    Component {
        id: detectionCard
        NetworkDetectionCard {
            onTipRequested: root.detectionTipRequested()
        }
    }
    Component {
        id: switchCard
        QuickSwitchCard {
            readonly property string kind: parent ? parent.modelData.target : ""
            infoLabel: parent ? parent.title : ""
            infoIcon: parent ? parent.icon : ""
            value: Dashboard.switchValues[kind] === true
            onValueToggled: on => Dashboard.setSwitchValue(kind, on)
            onOptionsRequested: root.switchOptionsRequested(kind)
        }
    }
    Component {
        id: intranetCard
        IntranetIpCard {}
    }
    Component {
        id: shortcutCard
        QuickShortcutCard {
            readonly property string target: parent ? parent.modelData.target : ""
            infoLabel: parent ? parent.title : ""
            infoIcon: parent ? parent.icon : ""
            onClicked: root.shortcutRequested(target)
        }
    }
}
