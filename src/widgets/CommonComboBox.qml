import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Dravik.Widgets

// A combo box whose field and list every scene graph back end draws: the
// style's draws both through an elevation effect that the software back end
// leaves out (the list's rows then lie bare over the page).
ComboBox {
    id: control

    background: Rectangle {
        objectName: "comboField"
        implicitWidth: 120
        implicitHeight: control.Material.buttonHeight
        radius: 4
        color: control.down ? Theme.colors.surfaceContainerHighest : Theme.colors.surfaceContainerHigh
        border.width: control.visualFocus ? 2 : 1
        border.color: control.visualFocus ? Theme.colors.primary : Theme.colors.outlineVariant
    }

    popup.background: Item {
        objectName: "comboList"
        SoftShadow {
            anchors.fill: parent
            radius: 8
            blur: 12
            offsetY: 3
        }
        Rectangle {
            anchors.fill: parent
            radius: 8
            color: Theme.colors.surfaceContainer
            border.width: 1
            border.color: Theme.colors.outlineVariant
        }
    }
}
