import QtQuick
import QtQuick.Controls
import Dravik.Widgets

// The 220 x 220 box of the checkout's QR code: the code's own dark modules
// on its light paper with a quiet zone, in both themes (many payment
// scanners do not read an inverted code); the failure box when the code
// cannot be generated.
Rectangle {
    id: root
    property string content: ""

    readonly property color paperColor: code.background

    width: 220
    height: 220
    radius: 16
    color: root.paperColor
    border.width: 1
    border.color: Theme.colors.outlineVariant

    // The soft shadow under the box.
    Rectangle {
        z: -1
        x: 0; y: 3
        width: parent.width; height: parent.height
        radius: parent.radius
        color: Qt.alpha(Theme.colors.shadow, 0.12)
    }

    QrCode {
        id: code
        objectName: "qrCode"
        anchors.fill: parent
        anchors.margins: 8
        content: root.content
        visible: !code.failed
    }
    Column {
        objectName: "qrFailure"
        anchors.centerIn: parent
        width: parent.width - 24
        spacing: 8
        visible: code.failed
        SvgIcon { anchors.horizontalCenter: parent.horizontalCenter; width: 48; height: 48; source: "qrc:/qt/qml/Dravik/Store/icons/error.svg"; color: Theme.colors.error }
        Label { width: parent.width; horizontalAlignment: Text.AlignHCenter; wrapMode: Text.Wrap; text: L10n.qrCodeGenerationFailed; color: Theme.colors.error }
    }
}
