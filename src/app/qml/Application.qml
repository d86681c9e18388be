import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Dravik.Widgets
import Dravik.Manager
import Dravik.Pages
import Dravik.Login

// The root view: the application frame with its theme, the manager chain's
// overlays around the root navigator, and the routes. The managers
// themselves are C++ objects of the chain; what they show sits in the
// slots below, named after them.
ApplicationWindow {
    id: root

    // The page asked for on the command line (the cells already hold it).
    property string pageLabel: "home"
    // The StatusManager's toasts (the application's toast sink).
    property ToastModel toastModel: null
    // The window's snack bar of the store and account screens (one message at a time).
    property QtObject snackBarModel: null
    // The update flow's snack bar.
    property SnackBar snackBar: null
    width: 1000
    height: 720
    minimumWidth: 300
    minimumHeight: 400
    visible: false // shown by the start-up once it is attached (or kept hidden on a silent launch)
    title: "Dravik"
    color: Theme.colors.surface
    Material.theme: Theme.dark ? Material.Dark : Material.Light
    Material.accent: Theme.colors.primary
    Material.primary: Theme.colors.primary
    Material.background: Theme.colors.surface
    Material.foreground: Theme.colors.onSurface

    // ThemeManager's view size layout: the content's size, measured.
    Item {
        id: viewSizeLayout
        objectName: "ThemeManager"
        anchors.fill: parent
        onWidthChanged: report()
        onHeightChanged: report()
        Component.onCompleted: report()
        function report() {
            Shell.layout(width, height, root.width * Screen.devicePixelRatio, root.height * Screen.devicePixelRatio,
                         Screen.devicePixelRatio)
        }

        // The hover wake-up of AppStateManager.
        HoverHandler {
            onPointChanged: Shell.hovered()
        }

        // WindowHeaderContainer: the custom window header goes above the navigator.
        Item {
            id: windowHeader
            objectName: "WindowHeaderContainer"
            anchors.top: parent.top
            width: parent.width
            height: Shell.windowHeaderVisible ? Shell.windowHeaderHeight : 0
            Loader {
                anchors.fill: parent
                active: Shell.windowHeaderVisible
                sourceComponent: WindowHeader {}
            }
        }

        // The home page under the root navigator, which draws every dialog,
        // sheet and pushed page of the application over it.
        Item {
            id: content
            anchors.top: windowHeader.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            // The root route: the home page, or the sign-in page without a
            // session ("/" shows nothing until the first route is chosen).
            // Each is loaded from its own file when it is first shown, so a
            // start reads only the page it shows.
            Loader {
                objectName: "rootRoute"
                anchors.fill: parent
                source: Routes.current === "/home" ? "HomeRoute.qml" : Routes.current === "/login" ? "LoginRoute.qml" : ""
            }
        }

        Navigator {
            id: navigator
            objectName: "rootNavigator"
            root: true
            anchors.fill: content
            backdrop: content
            focus: true
            // Nothing above the home page took the back action: the home
            // page's own (pop a page, hide or leave); Escape stays with
            // dialogs and sheets.
            onBackUnhandled: if (!backFromEscape) Home.back(Shell.mobile)
        }

        UpdateSnackBar {
            snackBar: root.snackBar
        }

        // StatusManager: the toast column lies over everything. It is made
        // (and its files read) with the first toast, then kept.
        Loader {
            id: toastLayer
            objectName: "StatusManager"
            anchors.fill: parent
            visible: root.toastModel !== null
            readonly property bool wanted: root.toastModel !== null && root.toastModel.visibleCount > 0
            function make() {
                if (wanted && status === Loader.Null)
                    setSource("qrc:/qt/qml/Dravik/Manager/ToastColumn.qml", {toasts: root.toastModel})
            }
            onWantedChanged: make()
            Component.onCompleted: make()
            onLoaded: {
                item.toasts = Qt.binding(function() { return root.toastModel })
                // overlayTopOffsetProvider (the header's height included).
                item.topOffset = Qt.binding(function() { return Shell.overlayTopOffset })
            }
        }

        // The snack bar at the foot of the window (store and account screens),
        // kept clear of the control that raised it.
        Rectangle {
            id: storeSnackBar
            objectName: "snackBar"
            readonly property bool shown: root.snackBarModel !== null && root.snackBarModel.shown
            anchors.horizontalCenter: parent.horizontalCenter
            y: shown ? root.snackBarModel.placeTop(parent.height, height) : parent.height
            width: Math.min(parent.width - 32, 560)
            height: Math.max(48, snackText.implicitHeight + 24)
            radius: Theme.snackBarRadius
            visible: shown
            color: !shown ? "transparent"
                 : root.snackBarModel.tone === 4 ? root.snackBarModel.alertColor
                 : Theme.role(root.snackBarModel.surfaceRole, Theme.colors.revision)
            border.width: shown && root.snackBarModel.tone === 0 ? 1 : 0
            border.color: Theme.colors.outlineVariant
            readonly property color foreground: !shown ? "transparent"
                 : root.snackBarModel.tone === 4 ? root.snackBarModel.alertTextColor
                 : Theme.role(root.snackBarModel.contentRole, Theme.colors.revision)
            // A persistent bar stays until its action or a tap on it.
            TapHandler {
                enabled: storeSnackBar.shown && root.snackBarModel.persistent
                onTapped: root.snackBarModel.dismiss()
            }
            Text {
                id: snackText
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 32 - (snackAction.visible ? snackAction.width + 8 : 0)
                wrapMode: Text.Wrap
                text: storeSnackBar.shown ? root.snackBarModel.text : ""
                font: Theme.bodyMedium
                color: storeSnackBar.foreground
            }
            Button {
                id: snackAction
                visible: storeSnackBar.shown && root.snackBarModel.actionLabel !== ""
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                flat: true
                text: visible ? root.snackBarModel.actionLabel : ""
                Material.foreground: storeSnackBar.foreground
                onClicked: root.snackBarModel.triggerAction()
            }
        }
    }
}
