import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Dravik.Widgets
import Dravik.Store

// "Order payment": loading, error and ready views over a PaymentVM.
Page {
    id: root
    required property PaymentVM vm

    Component.onCompleted: root.vm.start()
    Connections {
        target: root.vm
        function onLeaveRequested() { Overlays.safeNestedPop(root, undefined) }
        function onCloseWithFalse() { Overlays.safeNestedPop(root, false) }
    }
    CommonPopScope {
        // Back in the ready view asks the model; it leaves through leaveRequested.
        blocking: root.vm.interceptsBack
        onBlockedPop: function() { root.vm.goBack(); return false }
    }

    background: Rectangle { color: Theme.colors.surface }
    header: ToolBar {
        Material.background: Theme.colors.surface
        Material.elevation: 0
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 4
            ToolButton {
                objectName: "paymentBack"
                icon.source: "qrc:/qt/qml/Dravik/Widgets/icons/arrow_back.svg"
                icon.color: Theme.colors.onSurface
                ToolTip.visible: hovered
                ToolTip.text: L10n.back
                // The model decides: the cancel confirmation, or leave.
                onClicked: root.vm.goBack()
            }
            Label { Layout.fillWidth: true; text: L10n.orderPayment; font: Theme.titleLarge; color: Theme.colors.onSurface }
            ToolButton {
                objectName: "refreshAction"
                enabled: !root.vm.refreshing
                icon.source: "qrc:/qt/qml/Dravik/Store/icons/refresh.svg"
                icon.color: Theme.colors.onSurface
                ToolTip.visible: hovered
                ToolTip.text: L10n.refresh
                onClicked: root.vm.refresh()
                CommonBusyIndicator { anchors.centerIn: parent; width: 20; height: 20; visible: root.vm.refreshing; running: visible }
            }
        }
    }

    CommonBusyIndicator { objectName: "loadingSpinner"; anchors.centerIn: parent; visible: root.vm.view === PaymentVM.Loading; running: visible }

    Column {
        objectName: "errorView"
        anchors.centerIn: parent
        width: parent.width - 64
        spacing: 12
        visible: root.vm.view === PaymentVM.Error
        Label { width: parent.width; horizontalAlignment: Text.AlignHCenter; wrapMode: Text.Wrap; text: root.vm.errorMessage; color: Theme.colors.error }
        StoreFilledButton { objectName: "retryButton"; anchors.horizontalCenter: parent.horizontalCenter; text: L10n.retry; onClicked: root.vm.retry() }
    }

    Flickable {
        ScrollBar.vertical: CommonScrollBar {}
        objectName: "readyView"
        anchors.fill: parent
        visible: root.vm.view === PaymentVM.Ready
        contentHeight: ready.implicitHeight + 32
        clip: true
        ColumnLayout {
            id: ready
            x: 16; y: 16
            width: root.width - 32
            spacing: 0
            PaymentOrderInfo { Layout.fillWidth: true; rows: root.vm.orderRows }
            Item { implicitHeight: 24 }
            PaymentMethodList { Layout.fillWidth: true; vm: root.vm }
            Item { implicitHeight: 32 }
            Button {
                id: payButton
                objectName: "payButton"
                Layout.fillWidth: true
                Layout.preferredHeight: 50
                enabled: root.vm.payEnabled
                text: root.vm.processing ? "" : root.vm.payLabel
                onClicked: root.vm.pay()
                background: Rectangle {
                    radius: 12
                    color: payButton.enabled ? Theme.colors.primary : Theme.colors.surfaceContainerHighest
                }
                contentItem: Item {
                    Label {
                        anchors.centerIn: parent
                        text: payButton.text
                        font.bold: true
                        color: payButton.enabled ? Theme.colors.onPrimary : Theme.colors.onSurfaceVariant
                    }
                    CommonBusyIndicator {
                        anchors.centerIn: parent
                        width: 24; height: 24
                        visible: root.vm.processing
                        running: visible
                        // On the button's own colour (the accent would vanish on primary).
                        color: payButton.enabled ? Theme.colors.onPrimary : Theme.colors.primary
                    }
                }
            }
            Item { implicitHeight: 16 }
            PaymentInstructions { Layout.fillWidth: true }
        }
    }

    ChangePlanConfirmDialog {
        objectName: "changePlanDialog"
        open: root.vm.confirmingChangePlan
        text: root.vm.changePlanText
        warning: root.vm.warningColor
        onAnswered: (answer) => root.vm.answerChangePlan(answer)
    }

    CancelOrderDialog {
        objectName: "cancelDialog"
        open: root.vm.confirmingCancel
        warning: root.vm.warningColor
        onAnswered: (answer) => root.vm.answerCancelConfirm(answer)
    }
}
