import QtQuick
import Dravik.Widgets

// Stands for a settings section this build does not hold yet.
Item {
    objectName: "pendingSection"
    Text {
        x: 16
        y: 16
        width: parent.width - 32
        text: L10n.pagePlaceholder
        wrapMode: Text.Wrap
        font: Theme.bodyMedium
        color: Theme.colors.onSurfaceVariant
    }
}
