import QtQuick
import Dravik.Widgets

// One entry of the help card: icon (with the unread dot), label, count pill,
// trailing text and chevron; the whole row is the tap target.
Item {
    id: root
    property string icon: ""
    property string label: ""
    property string pill: ""
    property bool dot: false
    property string trailing: ""
    signal activated()

    implicitHeight: 52

    SvgIcon {
        id: icon
        x: 18
        anchors.verticalCenter: parent.verticalCenter
        width: 20; height: 20
        source: root.icon
        color: Theme.colors.onSurfaceVariant
        Rectangle {
            objectName: "unreadDot"
            visible: root.dot
            width: 8; height: 8; radius: 4
            x: parent.width - 4
            y: -2
            color: Theme.colors.error
        }
    }
    Text {
        anchors.left: icon.right
        anchors.leftMargin: 14
        anchors.right: tail.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        text: root.label
        elide: Text.ElideRight
        font: Theme.bodyLarge
        color: Theme.colors.onSurface
    }
    Row {
        id: tail
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        Rectangle {
            id: pill
            objectName: "countPill"
            visible: root.pill.length > 0
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(20, pillText.implicitWidth + 12)
            height: 20
            radius: 10
            color: Theme.colors.error
            Text {
                id: pillText
                objectName: "countPillText"
                anchors.centerIn: parent
                text: root.pill
                font.pixelSize: 11
                font.bold: true
                color: Theme.readableOn(Theme.colors.onError, pill.color)
            }
        }
        Text {
            objectName: "trailingText"
            visible: root.trailing.length > 0
            anchors.verticalCenter: parent.verticalCenter
            text: root.trailing
            font: Theme.bodySmall
            color: Theme.colors.onSurfaceVariant
        }
        SvgIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 20; height: 20
            source: "qrc:/qt/qml/Dravik/Account/icons/chevron_right.svg"
            color: Theme.colors.onSurfaceVariant
        }
    }
    TvInkTarget {
        objectName: "entryTap"
        anchors.fill: parent
        onTapped: root.activated()
    }
}
