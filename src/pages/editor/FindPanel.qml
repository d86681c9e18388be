import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Editor

// The find bar: pattern input with the case ("Aa") and expression (".*")
// switches, the "3/7" text, previous, next and close. Empty and of no
// height while find is off.
Item {
    id: root

    property FindController controller
    property bool isMobileView: false
    property real barHeight: (isMobileView ? 112 : 56) + 8

    implicitHeight: controller && controller.active ? barHeight : 0
    height: implicitHeight
    visible: implicitHeight > 0
    clip: true

    function focusInput() { input.forceActiveFocus() }

    Rectangle {
        x: 0
        width: parent.width
        height: parent.height - 8
        color: Theme.colors.surface
    }
    Item {
        id: content
        x: 16
        y: 12
        width: parent.width - 32
        height: parent.height - 8 - 24

        TextField {
            id: input
            objectName: "findInput"
            width: root.isMobileView ? content.width : Math.min(360, content.width - controls.width - 12)
            height: 40
            y: root.isMobileView ? content.height - height : (content.height - height) / 2
            maximumLength: 256
            font: Theme.bodyMedium
            leftPadding: 12
            rightPadding: switches.width + 12
            text: root.controller ? root.controller.pattern : ""
            onTextEdited: root.controller.pattern = text
            onAccepted: {
                if (root.controller.hasResult)
                    root.controller.next()
                forceActiveFocus()
            }
            background: Rectangle {
                radius: 4
                color: "transparent"
                border.width: input.activeFocus ? 2 : 1
                border.color: input.activeFocus ? Theme.colors.primary : Theme.colors.outline
            }
            Row {
                id: switches
                anchors.right: parent.right
                anchors.rightMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                ToggleChip {
                    objectName: "caseSwitch"
                    label: "Aa"
                    on: root.controller && root.controller.caseSensitive
                    onToggled: root.controller.caseSensitive = !root.controller.caseSensitive
                }
                ToggleChip {
                    objectName: "regexSwitch"
                    label: ".*"
                    on: root.controller && root.controller.regex
                    onToggled: root.controller.regex = !root.controller.regex
                }
            }
        }
        Row {
            id: controls
            anchors.right: parent.right
            y: root.isMobileView ? 0 : (content.height - height) / 2
            height: 40
            spacing: 2
            Text {
                objectName: "matchText"
                anchors.verticalCenter: parent.verticalCenter
                rightPadding: 8
                text: root.controller ? root.controller.matchText : ""
                font: Theme.bodyMedium
                color: Theme.colors.onSurface
            }
            ToolButton {
                objectName: "previousMatch"
                anchors.verticalCenter: parent.verticalCenter
                enabled: root.controller && root.controller.hasResult
                icon.source: "qrc:/qt/qml/Dravik/Widgets/icons/arrow_upward.svg"
                icon.width: 16
                icon.height: 16
                ToolTip.visible: hovered
                ToolTip.text: L10n.previousMatch
                onClicked: root.controller.previous()
            }
            ToolButton {
                objectName: "nextMatch"
                anchors.verticalCenter: parent.verticalCenter
                enabled: root.controller && root.controller.hasResult
                icon.source: "qrc:/qt/qml/Dravik/Widgets/icons/arrow_downward.svg"
                icon.width: 16
                icon.height: 16
                ToolTip.visible: hovered
                ToolTip.text: L10n.nextMatch
                onClicked: root.controller.next()
            }
            CommonRoundButton {
                objectName: "closeFind"
                anchors.verticalCenter: parent.verticalCenter
                flat: false
                implicitWidth: 32
                implicitHeight: 32
                icon.source: "qrc:/qt/qml/Dravik/Widgets/icons/close.svg"
                icon.width: 16
                icon.height: 16
                ToolTip.visible: hovered
                ToolTip.text: L10n.close
                onClicked: root.controller.close()
            }
        }
    }

    component ToggleChip: Rectangle {
        id: chip
        property string label
        property bool on: false
        signal toggled()
        width: 28
        height: 28
        radius: 6
        color: on ? Theme.colors.secondaryContainer : "transparent"
        Text {
            anchors.centerIn: parent
            text: chip.label
            font: Theme.bodySmall
            color: chip.on ? Theme.colors.onSecondaryContainer : Theme.colors.onSurfaceVariant
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: chip.toggled()
        }
    }
}
