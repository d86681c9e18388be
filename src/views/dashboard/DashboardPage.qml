import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Dashboard

// The dashboard: the top row (core status, connection, notice centre,
// features), the notice bar, the connect button in the space left over and
// the floating bottom card (subscription card, proxy selector, mode strip).
// Pieces owned elsewhere come in as components; the feature sheet opens in
// the page's own sheet until the kit's sheets land.
Item {
    id: root

    property Component noticeBar: null
    property Component subscriptionCard: defaultSubscriptionCard
    property Component proxySelector: null
    property Component campusCard: null
    // Room the shell keeps at the bottom (the floating tab bar of the mobile layout).
    property real bottomInset: 0
    signal noticeCenterRequested()
    signal shortcutRequested(string name)

    readonly property bool wide: Dashboard.wide
    readonly property real spacing: 8 * Theme.textScale
    readonly property bool dark: Theme.dark
    readonly property color accent: Dashboard.running && Dashboard.canConnect ? Theme.colors.tertiary : Theme.colors.primary
    readonly property color dividerColor: Theme.alpha(Theme.colors.outlineVariant, dark ? 0.18 : 0.10)
    readonly property real dividerSpacing: Math.max(8, Math.min(10, spacing))

    Component {
        id: defaultSubscriptionCard
        UserSubscriptionCard { accentColor: root.accent }
    }

    function openFeatures() { sheet.open() }
    function closeFeatures() { sheet.close() }

    onWidthChanged: Dashboard.contentWidth = width
    Component.onCompleted: Dashboard.contentWidth = width

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: Theme.colors.surface }
            GradientStop {
                position: 1
                color: root.dark ? Qt.tint(Theme.colors.surface, Theme.alpha(Theme.colors.surfaceContainerLow, 0.4))
                                 : Qt.tint(Theme.colors.surface, Theme.alpha(Theme.colors.surfaceContainerLow, 0.5))
            }
        }
    }

    Column {
        id: top
        width: parent.width
        Row {
            id: topRow
            x: 16
            topPadding: 8
            bottomPadding: 6
            width: parent.width - 32
            spacing: 8
            CoreStatusPill { id: statusPill }
            DashboardConnectionPill {
                width: Math.max(0, topRow.width - statusPill.width - 2 * 40 - 3 * 8)
            }
            Item {
                visible: !Dashboard.running
                width: Math.max(0, topRow.width - statusPill.width - 2 * 40 - 3 * 8)
                height: 1
            }
            DashboardPillFrame {
                circle: true
                ToolTip.text: L10n.noticeCenter
                ToolTip.visible: noticeHover.hovered
                SvgIcon {
                    anchors.centerIn: parent
                    width: 20; height: 20
                    source: "qrc:/qt/qml/Dravik/Dashboard/icons/dashboard_bell.svg"
                    color: Theme.colors.onSurfaceVariant
                }
                HoverHandler { id: noticeHover }
                TapHandler { onTapped: root.noticeCenterRequested() }
            }
            DashboardPillFrame {
                circle: true
                ToolTip.text: L10n.feature
                ToolTip.visible: featureHover.hovered
                SvgIcon {
                    anchors.centerIn: parent
                    width: 20; height: 20
                    source: "qrc:/qt/qml/Dravik/Dashboard/icons/dashboard_apps.svg"
                    color: Theme.colors.onSurfaceVariant
                }
                HoverHandler { id: featureHover }
                TapHandler { onTapped: root.openFeatures() }
            }
        }
        Loader {
            width: parent.width
            sourceComponent: root.noticeBar
        }
    }

    Item {
        id: middle
        anchors.top: top.bottom
        anchors.bottom: bottomCard.top
        anchors.topMargin: 12
        anchors.bottomMargin: 12
        width: parent.width
        ConnectButton {
            id: connect
            anchors.centerIn: parent
            scale: Math.min(1, middle.height / Math.max(1, implicitHeight), middle.width / Math.max(1, implicitWidth))
        }
    }

    DashboardBottomCard {
        id: bottomCard
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16 + root.bottomInset
        anchors.horizontalCenter: parent.horizontalCenter
        width: root.wide ? Math.min(480, root.width - 40) : root.width - 32
        page: root
    }

    Popup {
        id: sheet
        readonly property bool side: root.width > 600
        parent: root
        modal: true
        x: side ? root.width - width : 0
        y: side ? 0 : root.height - height
        width: side ? Math.min(360, root.width) : root.width
        height: side ? root.height : root.height * 9 / 16
        padding: 0
        background: Rectangle {
            color: Theme.colors.surfaceContainerLow
            radius: sheet.side ? 0 : Theme.sheetRadius
        }
        contentItem: Column {
            Text {
                x: 16
                height: 56
                verticalAlignment: Text.AlignVCenter
                text: L10n.feature
                font: Theme.titleLarge
                color: Theme.colors.onSurface
            }
            FeatureSheet {
                width: sheet.width
                height: sheet.height - 56
                campusCard: root.campusCard
                onShortcutRequested: name => root.shortcutRequested(name)
                onSwitchOptionsRequested: kind => { switchSheet.kind = kind; switchSheet.open() }
                onDetectionTipRequested: Dashboard.showDetectionTip()
            }
        }
    }

    Popup {
        id: switchSheet
        property string kind: "tun"
        readonly property bool side: root.width > 600
        parent: root
        modal: true
        x: side ? root.width - width : 0
        y: side ? 0 : root.height - height
        width: side ? Math.min(360, root.width) : root.width
        height: side ? root.height : Math.min(root.height * 9 / 16, 56 + switchBody.implicitHeight + 24)
        padding: 0
        background: Rectangle {
            color: Theme.colors.surfaceContainerLow
            radius: switchSheet.side ? 0 : Theme.sheetRadius
        }
        contentItem: Column {
            Text {
                x: 16
                height: 56
                verticalAlignment: Text.AlignVCenter
                text: switchSheet.kind === "tun" ? L10n.tun : switchSheet.kind === "systemProxy" ? L10n.systemProxy : "VPN"
                font: Theme.titleLarge
                color: Theme.colors.onSurface
            }
            QuickSwitchSheet {
                id: switchBody
                width: switchSheet.width
                kind: switchSheet.kind
            }
        }
    }
}
