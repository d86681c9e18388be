import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Login

// A route whose page is not built yet ("/register", "/reset_password", the
// theme page): its note and a way back.
Rectangle {
    id: root

    property string route: ""

    color: Theme.colors.surface
    AuthBackButton {
        desktop: false
        onBack: Overlays.safeNestedPop(root, undefined)
    }
    Text {
        objectName: "pendingRouteText"
        anchors.centerIn: parent
        width: parent.width - 48
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: L10n.pagePlaceholder
        font: Theme.bodyLarge
        color: Theme.colors.onSurfaceVariant
    }
}
