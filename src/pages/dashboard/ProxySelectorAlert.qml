import QtQuick
import Dravik.Widgets
import Dravik.Dashboard

// The red subscription alert of the selector card: its text and the
// "Buy a plan" action; it stays until the action or a dismissal closes it.
Rectangle {
    id: root

    required property ProxySelectorCardModel model

    visible: model.alertVisible
    height: visible ? row.implicitHeight + 24 : 0
    radius: Theme.snackBarRadius
    color: root.model.alertColor

    Row {
        id: row
        x: 16
        y: 12
        width: parent.width - 32
        Text {
            width: parent.width - action.width
            anchors.verticalCenter: parent.verticalCenter
            text: root.model.alertText
            wrapMode: Text.Wrap
            font: Theme.bodyMedium
            color: root.model.alertTextColor
        }
        Text {
            id: action
            anchors.verticalCenter: parent.verticalCenter
            text: L10n.buyPlan
            font: Theme.labelLarge
            color: root.model.alertTextColor
            MouseArea { anchors.fill: parent; anchors.margins: -8; onClicked: root.model.alertAction() }
        }
    }
    MouseArea {
        anchors.fill: parent
        z: -1
        onClicked: root.model.dismissAlert()
    }
}
