import QtQuick
import Dravik.Widgets

// The logout row in a card tinted with the error colours.
Rectangle {
    id: root
    objectName: "accountLogoutCard"
    signal activated()

    implicitHeight: 56
    radius: 20
    color: Theme.alpha(Theme.colors.errorContainer, 0.35)
    border.width: 1
    border.color: Theme.alpha(Theme.colors.error, 0.4)

    Row {
        anchors.left: parent.left
        anchors.leftMargin: 18
        anchors.verticalCenter: parent.verticalCenter
        spacing: 14
        SvgIcon {
            width: 20; height: 20
            anchors.verticalCenter: parent.verticalCenter
            source: "qrc:/qt/qml/Dravik/Account/icons/exit_to_app.svg"
            color: Theme.colors.error
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: L10n.logout
            font: Theme.titleSmall
            color: Theme.colors.error
        }
    }
    SvgIcon {
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        width: 20; height: 20
        source: "qrc:/qt/qml/Dravik/Account/icons/chevron_right.svg"
        color: Theme.colors.error
    }
    TvInkTarget {
        objectName: "accountLogout"
        anchors.fill: parent
        radius: root.radius
        onTapped: root.activated()
    }
}
