import QtQuick
import Dravik.Widgets
import Dravik.Dashboard

// A shortcut card: header and a right-pointing chevron; a tap opens its view.
CommonCard {
    id: root

    type: CardType.Plain

    Item {
        width: parent.width
        implicitHeight: 2 + 20 + 8
        SvgIcon {
            x: parent.width - 12 - width
            y: 2
            width: 20
            height: 20
            source: "qrc:/qt/qml/Dravik/Dashboard/icons/dashboard_chevron.svg"
            color: Theme.alpha(Theme.colors.onSurfaceVariant, 0.45)
        }
    }
}
