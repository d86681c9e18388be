import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Dashboard

// The dashboard: the top row (core status, connection, notice centre,
// features), the notice bar, the connect button in the space left over and
// the floating bottom card (subscription card, proxy selector, mode strip).
// Pieces owned elsewhere come in as components; an empty slot takes no room.
// The feature sheet and the switch cards' options open in the kit's sheets.
Item {
    id: root

    objectName: "dashboardPage"
    property Component noticeBar: null
    property Component subscriptionCard: defaultSubscriptionCard
    property Component proxySelector: Dashboard.proxySelector ? boundProxySelector : null
    property Component campusCard: boundCampusCard
    // Room the shell keeps at the bottom (the floating tab bar of the mobile layout).
    property real bottomInset: 0
    signal noticeCenterRequested()
    signal shortcutRequested(string name)

    readonly property bool wide: Dashboard.wide
    readonly property real spacing: 8 * Theme.textScale
    readonly property bool dark: Theme.dark
    readonly property color accent: Dashboard.accentTertiary ? Theme.colors.tertiary : Theme.colors.primary
    readonly property color dividerColor: Theme.alpha(Theme.colors.outlineVariant, dark ? 0.18 : 0.10)
    readonly property real dividerSpacing: Dashboard.dividerSpacing(spacing)

    Component {
        id: defaultSubscriptionCard
        UserSubscriptionCard { accentColor: root.accent }
    }

    // The sheets are files of their own, read when first opened: nothing on
    // the page's first frame waits for their types.
    function openFeatures() { return Overlays.nearest(root).openSheet(Qt.resolvedUrl("FeatureSheetPanel.qml"), { page: root }) }
    function openSwitchOptions(kind) { return Overlays.nearest(root).openSheet(Qt.resolvedUrl("QuickSwitchSheetPanel.qml"), { kind: kind }) }

    onNoticeCenterRequested: Dashboard.openNoticeCenter()
    onShortcutRequested: name => Dashboard.openShortcut(name)
    Component.onCompleted: {
        Dashboard.contentWidth = width
        Qt.callLater(Dashboard.pageShown)
    }
    Component.onDestruction: if (Dashboard) Dashboard.pageGone()

    onWidthChanged: Dashboard.contentWidth = width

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

    // The connect button, the top row and the notice bar are made right after
    // the page's first frame, which shows the background and the bottom card.
    FirstFrameGate { id: drawn }

    Item {
        id: middle
        anchors.top: top.bottom
        anchors.bottom: bottomCard.top
        anchors.topMargin: 12
        anchors.bottomMargin: 12
        width: parent.width
        // By address: the button's types (the shapes module among them) are
        // read after the first frame too.
        Loader {
            anchors.centerIn: parent
            active: drawn.open
            source: Qt.resolvedUrl("ConnectButton.qml")
            scale: item ? Math.min(1, middle.height / Math.max(1, item.implicitHeight), middle.width / Math.max(1, item.implicitWidth)) : 1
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

    ProxySelectorAlert {
        visible: Dashboard && Dashboard.proxySelector !== null && model.alertVisible
        model: Dashboard && Dashboard.proxySelector ? Dashboard.proxySelector : idleSelector
        anchors.bottom: bottomCard.top
        anchors.bottomMargin: 8
        anchors.horizontalCenter: parent.horizontalCenter
        width: bottomCard.width
    }
    ProxySelectorCardModel { id: idleSelector }

    // Declared after the button and the card: the keyboard's focus goes from
    // the connect button to the bottom card, then to this top section.
    Column {
        id: top
        width: parent.width
        // By address too: the pills' types are read after the first frame.
        Loader {
            x: 16
            width: parent.width - 32
            active: drawn.open
            source: Qt.resolvedUrl("DashboardTopRow.qml")
            onLoaded: item.page = root
        }
        Loader {
            width: parent.width
            active: drawn.open && root.noticeBar !== null
            sourceComponent: root.noticeBar
        }
        Loader {
            objectName: "noticeBarSlot"
            width: parent.width
            active: drawn.open && root.noticeBar === null && Dashboard.noticeBarSource.toString().length > 0
            source: Dashboard.noticeBarSource
        }
    }

    Component {
        id: boundProxySelector
        ProxySelectorCard {
            objectName: "proxySelectorCard"
            // The page's own idle card model once the run's goes (at exit).
            model: Dashboard && Dashboard.proxySelector ? Dashboard.proxySelector : idleSelector
        }
    }
    // Read by address when the feature sheet first shows it: the card's
    // dialogs are not among the types the page's first frame waits for.
    Component {
        id: boundCampusCard
        Loader { source: Qt.resolvedUrl("CampusNetworkCard.qml") }
    }
}
