import QtQuick
import Dravik.Widgets

// A tappable card: a round icon badge, the title and a forward arrow; the
// arrow gives way to a spinner while busy.
CommonCard {
    id: root

    property string title: ""
    property string iconSource: ""
    property bool busy: false

    type: CardType.Filled
    implicitHeight: 72

    Item {
        width: root.width
        height: root.implicitHeight
        Rectangle {
            id: iconBadge
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            width: 40; height: 40; radius: 20
            color: Theme.colors.primaryContainer
            SvgIcon {
                anchors.centerIn: parent
                width: 22; height: 22
                source: root.iconSource
                color: Theme.colors.onPrimaryContainer
            }
        }
        Text {
            anchors.left: iconBadge.right
            anchors.leftMargin: 16
            anchors.right: tail.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: root.title
            font: Theme.titleMedium
            color: Theme.colors.onSurface
            elide: Text.ElideRight
        }
        Item {
            id: tail
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            width: 24; height: 24
            SvgIcon {
                anchors.fill: parent
                visible: !root.busy
                source: "qrc:/qt/qml/Dravik/About/icons/chevron_right.svg"
                color: Theme.colors.onSurfaceVariant
            }
            CommonCircleLoading {
                objectName: "checkSpinner"
                anchors.fill: parent
                visible: root.busy
            }
        }
    }
}
