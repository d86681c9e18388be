import QtQuick
import Dravik.Widgets

// "No available plan" with the hint to try another category.
Column {
    id: root
    objectName: "planEmptyView"
    spacing: 0
    Rectangle {
        anchors.horizontalCenter: parent.horizontalCenter
        width: 84; height: 84
        radius: 24
        color: Theme.alpha(Theme.colors.primary, Theme.dark ? 0.16 : 0.08)
        SvgIcon {
            anchors.centerIn: parent
            width: 48; height: 48
            source: "qrc:/qt/qml/Dravik/Store/icons/search.svg"
            color: Theme.colors.primary
        }
    }
    Item { width: 1; height: 20 }
    Text {
        width: root.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: L10n.noPlanUse
        font: Theme.titleMedium
        color: Theme.colors.onSurface
    }
    Item { width: 1; height: 8 }
    Text {
        width: root.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: L10n.switchCategory
        font: Theme.bodyMedium
        color: Theme.colors.onSurfaceVariant
    }
}
