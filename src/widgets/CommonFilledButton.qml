import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Dravik.Widgets

// A filled button (filled: primary; tonal: secondary container) whose
// background every scene graph back end draws: the style's filled button
// draws its background through an elevation effect that the software back
// end leaves out, so it would show as a flat one there.
Button {
    id: control

    property bool tonal: false
    readonly property color fill: tonal ? Theme.colors.secondaryContainer : Theme.colors.primary
    readonly property color contentColor: tonal ? Theme.colors.onSecondaryContainer : Theme.colors.onPrimary

    flat: true
    Material.foreground: contentColor
    icon.color: contentColor

    background: Rectangle {
        objectName: "filledBackground"
        implicitWidth: 64
        implicitHeight: control.Material.buttonHeight
        radius: height / 2
        color: control.enabled ? control.fill : Theme.alpha(Theme.colors.onSurface, 0.12)
        // The state layer: hovered, focused or pressed.
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: control.contentColor
            opacity: !control.enabled ? 0 : control.down ? 0.12 : (control.hovered || control.visualFocus) ? 0.08 : 0
        }
    }
}
