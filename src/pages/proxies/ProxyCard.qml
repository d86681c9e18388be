import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Proxies

// One cell of a group grid: the proxy's name, the delay chip and the marks
// of the group's choice. A tap changes the group's proxy.
CommonCard {
    id: root

    required property string groupName
    required property string proxyName
    property string proxyType: ""
    property int groupType: 0
    property string testUrl: ""
    signal proxySelected()

    readonly property ProxyCardModel model: cardModel
    objectName: "proxyCard_" + proxyName
    radius: 12
    isSelected: cardModel.selected
    onClicked: cardModel.tap()

    ProxyCardModel {
        id: cardModel
        groupName: root.groupName
        proxyName: root.proxyName
        proxyType: root.proxyType
        groupType: root.groupType
        testUrl: root.testUrl
        onProxySelected: root.proxySelected()
    }

    padding: 12
    Item {
        width: root.availableWidth
        height: root.availableHeight

        EmojiText {
            objectName: "proxyName"
            width: parent.width - (cardModel.checkIcon || cardModel.fixedBadge ? 22 : 0)
            plainText: root.proxyName
            font.family: Theme.bodyMedium.family
            font.pixelSize: Theme.bodyMedium.pixelSize
            font.weight: 600
            lineHeight: 1.25
            maximumLineCount: 2
            // At word breaks (inside a word only when it alone is too long).
            wrapMode: Text.Wrap
            elide: Text.ElideRight
            color: Theme.colors.onSurface
        }
        DelayChip {
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            kind: cardModel.chipKind
            text: cardModel.chipText
            textColor: cardModel.chipColor
            fill: cardModel.chipFill
            borderColor: cardModel.chipBorder
            onTapped: cardModel.testDelay()
        }
    }
    Image {
        objectName: "checkIcon"
        visible: cardModel.checkIcon
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 8
        source: "qrc:/qt/qml/Dravik/Proxies/icons/check_circle.svg"
        sourceSize: Qt.size(18, 18)
    }
    SelectIcon {
        objectName: "fixedBadge"
        visible: cardModel.fixedBadge
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 8
    }
}
