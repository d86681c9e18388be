import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Account

// The top-up in its sheet: "Balance top-up" over the page; closes with true
// after a paid top-up.
Rectangle {
    id: root
    objectName: "balanceRechargeSheet"
    property TopUpVM vm: null

    color: Theme.colors.surface
    implicitWidth: 450

    Connections {
        target: root.vm
        function onCloseWithResult(paid) { Overlays.safeNestedPop(root, paid) }
    }

    // Presses on the sheet stay on the sheet, never reaching the page under it.
    MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons; onWheel: function(wheel) { wheel.accepted = true } }

    Item {
        id: appBar
        width: parent.width
        height: 56
        ToolButton {
            objectName: "topUpBack"
            x: 4
            anchors.verticalCenter: parent.verticalCenter
            icon.source: "qrc:/qt/qml/Dravik/Account/icons/arrow_back.svg"
            icon.color: Theme.colors.onSurface
            onClicked: Overlays.safeNestedPop(root, undefined)
        }
        Text {
            x: 56
            anchors.verticalCenter: parent.verticalCenter
            text: L10n.balanceRecharge
            font: Theme.titleLarge
            color: Theme.colors.onSurface
        }
    }
    BalanceRechargePage {
        anchors.top: appBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        vm: root.vm
    }
}
