import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Store

// The payment instructions box under the pay button.
Rectangle {
    id: root
    radius: 12
    color: Theme.colors.dark ? Qt.alpha(Theme.colors.surfaceContainerHighest, 0.5) : Theme.colors.surfaceContainerHigh
    implicitHeight: column.implicitHeight + 32
    Column {
        id: column
        x: 16; y: 16
        width: parent.width - 32
        spacing: 6
        Label { text: "\u24D8  " + L10n.paymentInstructions; font.bold: true; color: Theme.colors.onSurface }
        Repeater {
            model: [L10n.paymentInstructions1, L10n.paymentInstructions2, L10n.paymentInstructions3]
            Label { required property string modelData; width: column.width; wrapMode: Text.Wrap; text: modelData; font: Theme.bodySmall; opacity: 0.7; color: Theme.colors.onSurface }
        }
    }
}
