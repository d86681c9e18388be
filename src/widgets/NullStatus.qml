import QtQuick
import Dravik.Widgets

// The empty state of a list: an illustration and a label, a quarter of the
// height above the centre, entering staggered (the label 60 ms later).
Item {
    id: root

    property string label: ""
    property int illustration: NullStatusIllustration.Data
    property bool skipEntrance: false
    property ColorScheme colors: Theme.colors
    property real illustrationSize: 160

    implicitWidth: column.implicitWidth
    implicitHeight: column.implicitHeight

    Column {
        id: column
        width: Math.min(root.width, Math.max(root.illustrationSize, labelText.implicitWidth))
        x: (root.width - width) / 2
        // Alignment (0, −0.25).
        y: Math.max(0, (root.height - height) / 2 * 0.75)
        spacing: 16

        EnterItem {
            delay: 0
            skipEntrance: root.skipEntrance
            width: parent.width
            height: root.illustrationSize
            EmptyIllustration {
                objectName: "emptyIllustration"
                width: root.illustrationSize
                height: root.illustrationSize
                x: (parent.width - width) / 2
                illustration: root.illustration
                colors: root.colors
            }
        }
        EnterItem {
            delay: 60
            skipEntrance: root.skipEntrance
            width: parent.width
            height: labelText.implicitHeight
            Text {
                id: labelText
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: root.label
                font: TextStyle.toBold(Theme.titleMedium)
                color: TextStyle.toLight(root.colors.onSurface)
            }
        }
    }
}
