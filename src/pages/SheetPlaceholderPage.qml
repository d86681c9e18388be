import QtQuick
import Dravik.Widgets

// A page that is not built yet, framed for the surface it opens in (a side
// sheet beside the pages, a pushed page in the mobile layout): its title, the
// close button and a short note.
AdaptiveSheetScaffold {
    id: root

    objectName: "sheetPlaceholder"
    implicitHeight: 240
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
