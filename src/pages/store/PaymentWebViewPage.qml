import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Dravik.Widgets
import Dravik.Store

// "Order payment" in the app: the payment link in an embedded browser over a
// PaymentWebViewModel. The browser is PaymentBrowserView unless
// browserComponent names another with the same signals and functions.
Page {
    id: root
    required property PaymentWebViewModel model
    property Component browserComponent: null
    readonly property Item browser: browserLoader.item

    function closeWith(result) { Overlays.safeNestedPop(root, result) }

    Connections {
        target: root.model
        function onCloseRequested(result) { root.closeWith(result) }
        function onGoBackRequested() { if (root.browser) root.browser.goBack() }
        function onReloadRequested() { if (root.browser) root.browser.reload() }
        function onPermissionAnswered(origin, feature, granted) { if (root.browser) root.browser.answerPermission(origin, feature, granted) }
    }
    CommonPopScope {
        // Every pop goes through the model: history, then the leave dialog.
        blocking: true
        onBlockedPop: function() { root.model.back(root.browser ? root.browser.canGoBack : false); return false }
    }

    background: Rectangle { color: Theme.colors.surface }
    header: ToolBar {
        Material.background: Theme.colors.surface
        Material.elevation: 0
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 4
            ToolButton {
                objectName: "webBack"
                icon.source: "qrc:/qt/qml/Dravik/Widgets/icons/arrow_back.svg"
                icon.color: Theme.colors.onSurface
                ToolTip.visible: hovered
                ToolTip.text: L10n.back
                onClicked: root.model.back(root.browser ? root.browser.canGoBack : false)
            }
            Label { Layout.fillWidth: true; text: L10n.orderPayment; font: Theme.titleLarge; color: Theme.colors.onSurface; elide: Text.ElideRight }
        }
        PaymentProgressBar {
            objectName: "progressBar"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            visible: root.model.progressBarVisible
            model: root.model
        }
    }

    Loader {
        id: browserLoader
        objectName: "browser"
        anchors.fill: parent
        // Kept alive but not drawn while an error shows.
        visible: !root.model.hasError
        Component.onCompleted: {
            if (root.browserComponent)
                sourceComponent = root.browserComponent
            else
                source = "PaymentBrowserView.qml"
        }
        onLoaded: {
            if (item.navigationFilter !== undefined)
                item.navigationFilter = function(address, mainFrame) { return root.model.allowNavigation(address, mainFrame) }
            item.url = root.model.url
            item.loadStarted.connect(root.model.loadStarted)
            item.loadProgress.connect(root.model.loadProgress)
            item.loadStopped.connect(root.model.loadStopped)
            item.loadFailed.connect(root.model.loadFailed)
            item.navigationRequested.connect(root.model.navigationRequested)
            item.permissionRequested.connect(root.model.permissionRequested)
        }
    }

    CommonBusyIndicator {
        objectName: "loadingSpinner"
        anchors.centerIn: parent
        visible: root.model.spinnerVisible
        running: visible
    }

    Rectangle {
        objectName: "errorPanel"
        anchors.fill: parent
        visible: root.model.hasError
        color: Theme.colors.surface
        Column {
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 480)
            spacing: 16
            SvgIcon { anchors.horizontalCenter: parent.horizontalCenter; width: 48; height: 48; source: "qrc:/qt/qml/Dravik/Store/icons/error.svg"; color: Theme.colors.error }
            Label { objectName: "errorText"; width: parent.width; horizontalAlignment: Text.AlignHCenter; wrapMode: Text.Wrap; text: root.model.errorMessage; color: Theme.colors.error }
            StoreFilledButton {
                objectName: "retryButton"
                anchors.horizontalCenter: parent.horizontalCenter
                text: L10n.retry
                iconSource: "qrc:/qt/qml/Dravik/Store/icons/refresh.svg"
                onClicked: root.model.reload()
            }
        }
    }

    PaymentLeaveDialog {
        objectName: "leaveDialog"
        open: root.model.askingLeave
        onAnswered: (action) => root.model.answerLeave(action)
    }
    WebPermissionDialog {
        objectName: "permissionDialog"
        open: root.model.askingPermission
        origin: root.model.permissionOrigin
        feature: root.model.permissionFeature
        onAnswered: (granted) => root.model.answerPermission(granted)
    }
}
