import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Login

// The e-mail code's send button: "Send", or the seconds left ("59s") while
// the countdown runs; disabled while it runs or a request is in flight.
Button {
    id: root

    required property EmailCountdownController countdown
    property bool sending: false

    objectName: "emailCodeSendButton"
    implicitWidth: Math.max(72, label.implicitWidth + 28)
    implicitHeight: 46
    enabled: root.countdown.canSend(root.sending) && !root.countdown.active
    background: Rectangle {
        radius: 12
        color: root.enabled && root.down ? Theme.alpha(Theme.colors.primary, 0.08) : "transparent"
        border.width: 1
        border.color: root.enabled ? Theme.colors.primary : Theme.alpha(Theme.colors.onSurface, 0.2)
    }
    contentItem: Text {
        id: label
        text: root.countdown.buttonLabel
        font.pixelSize: 14 * Theme.textScale
        font.weight: Font.DemiBold
        color: root.enabled ? Theme.colors.primary : Theme.alpha(Theme.colors.onSurface, 0.38)
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
