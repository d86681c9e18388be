import QtQuick
import Dravik.Widgets
import Dravik.Store

// A payment method's logo from the panel, or the drawn card symbol while
// there is no address or the image is missing or fails.
Item {
    id: root
    property string source
    property real size: 32
    width: size; height: size

    Rectangle {
        anchors.fill: parent
        visible: image.status !== Image.Ready
        radius: 10
        color: Qt.alpha(Theme.colors.primaryContainer, 0.45)
        SvgIcon {
            anchors.centerIn: parent
            width: root.size * 0.55; height: width
            source: "qrc:/qt/qml/Dravik/Store/icons/payment_card.svg"
            color: Theme.colors.primary
        }
    }
    Image {
        id: image
        anchors.fill: parent
        visible: status === Image.Ready
        source: root.source
        fillMode: Image.PreserveAspectFit
        asynchronous: true
    }
}
