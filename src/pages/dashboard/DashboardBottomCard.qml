import QtQuick
import Dravik.Widgets
import Dravik.Dashboard

// The floating card at the foot of the dashboard: the subscription card,
// the proxy selector and the mode strip (hidden while connecting is
// blocked, dimmed and inert until start-up is done).
Item {
    id: root

    required property Item page
    readonly property bool dark: Theme.dark

    // Nothing in it: no card at all, never an empty strip.
    visible: content.implicitHeight > 0
    implicitHeight: content.implicitHeight > 0 ? content.implicitHeight + 24 : 0

    Rectangle {
        anchors.fill: parent
        anchors.topMargin: 8
        anchors.bottomMargin: -8
        radius: Theme.cardRadius + 4
        color: Theme.alpha(Theme.colors.shadow, root.dark ? 0.28 : 0.08)
        opacity: 0.6
    }
    AppShape {
        anchors.fill: parent
        radius: Theme.cardRadius
        color: root.dark ? Theme.colors.surfaceContainerHigh : Theme.colors.surface
        borderColor: Theme.alpha(Theme.colors.outlineVariant, root.dark ? 0.22 : 0.12)
        borderWidth: 1
    }
    Column {
        id: content
        x: 14
        y: 12
        width: parent.width - 28
        Loader {
            width: parent.width
            sourceComponent: root.page.subscriptionCard
        }
        // Dividers stand only between pieces that are there.
        DashboardDivider { visible: root.page.subscriptionCard !== null && root.page.proxySelector !== null }
        Loader {
            width: parent.width
            sourceComponent: root.page.proxySelector
        }
        DashboardDivider {
            visible: Dashboard.modeSectionVisible && (root.page.subscriptionCard !== null || root.page.proxySelector !== null)
        }
        ModeStrip {
            objectName: "modeStrip"
            visible: Dashboard.modeSectionVisible
            width: parent.width
            enabled: Dashboard.modeSectionEnabled
            opacity: Dashboard.modeSectionOpacity
        }
    }

    component DashboardDivider: Item {
        width: content.width
        height: root.page.dividerSpacing + 1
        Rectangle {
            y: root.page.dividerSpacing / 2
            width: parent.width
            height: 1
            color: root.page.dividerColor
        }
    }
}
