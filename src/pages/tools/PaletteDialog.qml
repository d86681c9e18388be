import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Dravik.Widgets
import Dravik.Tools

// Picks a new theme colour: the palette in a 250 × 250 area and the colour's
// hex code on a button themed by it. Confirm closes with the colour; the
// palette starts from the transparent colour.
CommonDialog {
    id: root
    objectName: "paletteDialog"

    property PaletteModel model: ownModel
    title: L10n.palette

    PaletteModel {
        id: ownModel
        Component.onCompleted: initFromColor(0)
    }
    SeededScheme {
        id: colorScheme
        primaryColor: root.model.qcolor
        hasPrimaryColor: true
        dark: Theme.dark
    }

    Column {
        width: parent ? parent.width : 280
        Item { width: 1; height: 8 }
        Flickable {
            objectName: "paletteArea"
            width: Math.min(250, parent.width)
            height: 250
            anchors.horizontalCenter: parent.horizontalCenter
            contentHeight: picker.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: CommonScrollBar {}
            Palette {
                id: picker
                width: parent.width
                model: root.model
            }
        }
        Item { width: 1; height: 24 }
        FilledButton {
            objectName: "hexButton"
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.model.hex
            fill: colorScheme.colors.primary
            ink: colorScheme.colors.onPrimary
        }
    }

    actions: [
        Button {
            objectName: "cancelButton"
            flat: true
            text: L10n.cancel
            onClicked: Overlays.safeNestedPop(root, undefined)
        },
        Button {
            objectName: "confirmButton"
            flat: true
            text: L10n.confirm
            onClicked: Overlays.safeNestedPop(root, root.model.color)
        }
    ]
}
