import QtQuick
import Dravik.Widgets
import Dravik.Dashboard

// The campus network card: operator chip and switch; a long press opens the
// operator picker. Its dialogs and the 2 s result alert are drawn by
// CampusCardDialogs from the controller's state.
CommonCard {
    id: root

    objectName: "campusCard"
    property CampusCardController controller: CampusCardController {}

    infoLabel: L10n.campusNetworkMode
    infoIcon: "qrc:/qt/qml/Dravik/Dashboard/icons/school.svg"
    implicitWidth: 240
    // Taller when its label wraps.
    implicitHeight: Math.max(96, implicitContentHeight + topPadding + bottomPadding)
    onPressAndHold: root.controller.openOperatorPicker()

    Item {
        width: parent.width
        height: 48
        Row {
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            Rectangle {
                visible: root.controller.chipVisible
                anchors.verticalCenter: parent.verticalCenter
                radius: 10
                color: Theme.colors.primaryContainer
                width: chipText.implicitWidth + 16
                height: chipText.implicitHeight + 6
                Text {
                    id: chipText
                    anchors.centerIn: parent
                    text: root.controller.chipLabel
                    font.pixelSize: 12
                    color: Theme.colors.onPrimaryContainer
                }
            }
            CampusSwitch {
                checked: root.controller.switchOn
                onToggled: wanted => root.controller.toggle(wanted)
            }
        }
    }

    CampusCardDialogs {
        controller: root.controller
    }
}
