import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Store

// The order list body: loading, error with Retry, "No order record" or one
// card per order in the panel's order. Pulling down past the top reloads.
Item {
    id: root
    objectName: "ordersFragment"
    // Tests hand in a model over a fake panel.
    property OrdersVM vm: ownVm
    property real bottomInset: 0

    OrdersVM { id: ownVm }
    Component.onCompleted: root.vm.start()
    Component.onDestruction: if (root.vm === ownVm) ownVm.detach()

    // The quiet reload of a refreshable frame around the list.
    function handleRefresh() { root.vm.refresh() }

    CommonBusyIndicator {
        objectName: "ordersLoading"
        anchors.centerIn: parent
        visible: root.vm.view === OrdersVM.Loading
        running: visible
    }
    Column {
        objectName: "ordersError"
        anchors.centerIn: parent
        width: parent.width - 48
        spacing: 16
        visible: root.vm.view === OrdersVM.Error
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: root.vm.errorMessage
            font: Theme.bodyLarge
            color: Theme.colors.error
        }
        StoreFilledButton {
            objectName: "ordersRetry"
            anchors.horizontalCenter: parent.horizontalCenter
            text: L10n.retry
            onClicked: root.vm.reload()
        }
    }
    Text {
        objectName: "ordersEmpty"
        anchors.centerIn: parent
        visible: root.vm.view === OrdersVM.Empty
        text: L10n.noOrderRecord
        font: Theme.bodyLarge
        color: Theme.colors.onSurfaceVariant
    }
    ListView {
        id: list
        objectName: "orderList"
        anchors.fill: parent
        visible: root.vm.view === OrdersVM.Content
        model: root.vm.model
        spacing: 12
        topMargin: 16
        bottomMargin: root.bottomInset > 0 ? root.bottomInset + 16 : 32
        clip: true
        ScrollBar.vertical: CommonScrollBar {}
        onDragEnded: if (contentY - originY < -64) root.vm.reload()
        delegate: OrderCard {
            id: card
            x: 16
            width: list.width - 32
            onPayClicked: root.vm.pay(card.tradeNo, root)
            onCancelClicked: root.vm.cancel(card.tradeNo)
            onCopyClicked: root.vm.copyTradeNo(card.tradeNo)
        }
    }
}
