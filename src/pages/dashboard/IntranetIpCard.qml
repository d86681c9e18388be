import QtQuick
import Dravik.Widgets
import Dravik.Dashboard

// The machine's local address; a spinner while it is read again, "No
// network" without one.
CommonCard {
    id: root

    type: CardType.Plain
    infoLabel: L10n.intranetIP
    infoIcon: "qrc:/qt/qml/Dravik/Dashboard/icons/dashboard_devices.svg"

    FadeThroughBox {
        x: 16
        width: root.width - 32
        height: Theme.bodyMedium.pixelSize * 1.4 + 2 + 16
        key: Dashboard.localIpLoading ? "loading" : Dashboard.localIpText
        sourceComponent: Dashboard.localIpLoading ? loadingLine : addressLine
    }

    Component {
        id: addressLine
        TooltipText {
            width: root.width - 32
            text: Dashboard.localIpText
            font.family: Theme.bodyMedium.family
            font.pixelSize: Theme.bodyMedium.pixelSize + 1
            color: Theme.alpha(Theme.colors.onSurface, 0.8)
            maximumLineCount: 1
        }
    }
    Component {
        id: loadingLine
        Item {
            implicitHeight: Theme.bodyMedium.pixelSize * 1.4
            CommonCircleLoading {
                x: 2
                y: 2
                width: parent.implicitHeight - 4
                height: width
                color: Theme.colors.primary
            }
        }
    }
}
