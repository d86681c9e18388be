import QtQuick
import Dravik.Widgets
import Dravik.Login

// The captcha picture, 104 x 44: the image from its bytes, or a refresh
// icon inviting a tap; a tap asks for a (new) picture.
Rectangle {
    id: root

    property var imageBytes
    property bool loading: false
    signal tapped()

    implicitWidth: 104
    implicitHeight: 44
    radius: 12
    clip: true
    color: "transparent"
    border.width: 1
    border.color: Theme.alpha(Theme.colors.outlineVariant, 0.6)

    CaptchaPicture {
        id: picture
        objectName: "captchaPicture"
        anchors.fill: parent
        anchors.margins: 1
        bytes: root.imageBytes ? root.imageBytes : ""
    }
    SvgIcon {
        visible: !picture.hasImage
        anchors.centerIn: parent
        width: 22
        height: 22
        source: AuthKit.icon("refresh")
        color: Theme.colors.primary
    }
    TapHandler {
        onTapped: root.tapped()
    }
}
