import QtQuick
import Dravik.Widgets
import Dravik.Pages

// Stands in for a page that is not built yet: its name and a short note, in
// the language of the settings.
Item {
    id: root

    property string label
    property bool active: false
    property real bottomInset: 0

    Column {
        anchors.centerIn: parent
        anchors.verticalCenterOffset: -root.bottomInset / 2
        spacing: 8
        Text {
            objectName: "placeholderTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            text: Home.pageTitle(root.label) + (L10n.pagePlaceholder, "")
            font: Theme.titleLarge
            color: Theme.colors.onSurface
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: L10n.pagePlaceholder
            font: Theme.bodyMedium
            color: Theme.colors.onSurfaceVariant
        }
    }
}
