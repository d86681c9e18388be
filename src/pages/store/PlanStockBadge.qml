import QtQuick
import Dravik.Widgets

// "Sold out" on the error container; "Remaining N" and "In stock" green.
Rectangle {
    id: root
    objectName: "stockBadge"
    required property string state_
    required property string text
    readonly property bool soldOut: state_ === "soldOut"
    readonly property color ink: soldOut ? Theme.colors.onErrorContainer : "#2E7D32"

    implicitWidth: row.implicitWidth + 16
    implicitHeight: row.implicitHeight + 8
    radius: 20
    color: soldOut ? Theme.colors.errorContainer : "#E8F5E9"
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 3
        SvgIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 13; height: 13
            source: "qrc:/qt/qml/Dravik/Store/icons/inventory.svg"
            color: root.ink
        }
        Text {
            objectName: "stockText"
            anchors.verticalCenter: parent.verticalCenter
            text: root.text
            font.pixelSize: 11
            font.weight: Font.DemiBold
            lineHeight: 1.1
            color: root.ink
        }
    }
}
