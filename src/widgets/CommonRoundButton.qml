import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Dravik.Widgets

// The style's round button with a background every scene graph back end
// draws (the style draws a raised one's fill through an elevation effect the
// software back end leaves out). Same colours and hover layer; the shadow is
// the kit's.
RoundButton {
    id: control

    background: Item {
        implicitWidth: control.Material.buttonHeight
        implicitHeight: control.Material.buttonHeight
        readonly property color fill: !control.enabled ? control.Material.buttonDisabledColor
            : control.checked || control.highlighted ? control.Material.highlightedButtonColor : control.Material.buttonColor

        SoftShadow {
            anchors.fill: parent
            visible: control.enabled && parent.fill.a > 0 && control.Material.elevation > 0
            radius: control.radius
            blur: 2 * control.Material.elevation
            offsetY: control.Material.elevation / 2
        }
        Rectangle {
            objectName: "buttonFill"
            anchors.fill: parent
            radius: control.radius
            color: parent.fill
            Rectangle {
                anchors.fill: parent
                radius: control.radius
                visible: enabled && (control.hovered || control.visualFocus)
                color: control.Material.rippleColor
            }
            Rectangle {
                anchors.fill: parent
                radius: control.radius
                visible: control.down
                color: control.Material.rippleColor
            }
        }
    }
}
