import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Login

// Back arrow at 16, 44 of the page's stack; closes the current route.
AuthToolbarButton {
    id: root

    signal back()

    x: 16
    y: 44
    ToolButton {
        objectName: "authBackButton"
        width: 40
        height: 40
        onClicked: root.back()
        contentItem: SvgIcon {
            source: AuthKit.icon("arrow_back")
            color: root.foreground
        }
    }
}
