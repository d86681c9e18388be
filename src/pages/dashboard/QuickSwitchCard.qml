import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Dashboard

// A switch card: header, "Options" and a switch; the switch changes the
// setting at once, a tap beside it opens the card's options sheet.
CommonCard {
    id: root

    property bool value: false
    signal valueToggled(bool on)
    signal optionsRequested()

    type: CardType.Plain
    onClicked: root.optionsRequested()

    Item {
        width: parent.width
        implicitHeight: row.implicitHeight + 4 + 8
        Row {
            id: row
            x: 16
            y: 4
            width: parent.width - 16 - 8
            TooltipText {
                anchors.verticalCenter: parent.verticalCenter
                width: row.width - toggle.width
                text: L10n.options
                font.family: Theme.titleSmall.family
                font.pixelSize: Theme.titleSmall.pixelSize - 2
                color: Theme.alpha(Theme.colors.onSurface, 0.8)
                maximumLineCount: 1
            }
            CommonSwitch {
                id: toggle
                objectName: "cardSwitch"
                anchors.verticalCenter: parent.verticalCenter
                checked: root.value
                onToggled: value => root.valueToggled(value)
            }
        }
    }
}
