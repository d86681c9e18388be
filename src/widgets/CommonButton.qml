import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl
import Dravik.Widgets

// The style's button with a background every scene graph back end draws:
// the style draws a raised button's fill through an elevation effect that
// the software back end leaves out (only the label would show). Same
// colours, radius and ripple; the shadow is the kit's.
Button {
    id: control

    background: Item {
        implicitWidth: 64
        implicitHeight: control.Material.buttonHeight
        readonly property color fill: !control.enabled ? control.Material.buttonDisabledColor
            : control.highlighted ? (control.checked ? control.Material.highlightedCheckedButtonColor
                                                     : control.Material.highlightedButtonColor)
            : control.Material.buttonColor

        SoftShadow {
            anchors.fill: parent
            visible: control.enabled && parent.fill.a > 0 && control.Material.elevation > 0
            radius: 2
            blur: 2 * control.Material.elevation
            offsetY: control.Material.elevation / 2
        }
        Rectangle {
            objectName: "buttonFill"
            anchors.fill: parent
            radius: 2
            color: parent.fill
        }
        Ripple {
            clipRadius: 2
            width: parent.width
            height: parent.height
            pressed: control.pressed
            anchor: control
            active: enabled && (control.down || control.visualFocus || control.hovered)
            color: control.flat && control.highlighted ? control.Material.highlightedRippleColor : control.Material.rippleColor
        }
    }
}
