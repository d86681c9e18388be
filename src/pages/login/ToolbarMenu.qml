import QtQuick
import QtQuick.Controls
import Dravik.Widgets

// The toolbar's pop-up menus: a rounded rectangle of radius 16.
Menu {
    id: root

    topPadding: 6
    bottomPadding: 6
    background: Rectangle {
        implicitWidth: 260
        radius: 16
        color: Theme.colors.surfaceContainer
        border.width: 1
        border.color: Theme.alpha(Theme.colors.outlineVariant, 0.4)
    }
}
