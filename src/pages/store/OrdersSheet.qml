import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Store

// The order list opened from the plan list: "Orders" over the list body.
Rectangle {
    id: root
    objectName: "ordersSheet"
    color: Theme.colors.surface
    implicitWidth: 450

    Item {
        id: appBar
        width: parent.width
        height: 56
        ToolButton {
            objectName: "ordersBack"
            x: 4
            anchors.verticalCenter: parent.verticalCenter
            icon.source: "qrc:/qt/qml/Dravik/Widgets/icons/arrow_back.svg"
            icon.color: Theme.colors.onSurface
            onClicked: Overlays.safeNestedPop(root, undefined)
        }
        Text {
            x: 56
            anchors.verticalCenter: parent.verticalCenter
            text: L10n.orders
            font: Theme.titleLarge
            color: Theme.colors.onSurface
        }
    }
    OrdersFragment {
        anchors.top: appBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }
}
