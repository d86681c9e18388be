import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Tools

// One added rule: its type and payload, its target in the colour of its
// check (an info button first when the page cannot vouch for the target),
// and the round check of the selection. A tap toggles the row while the
// page is selecting and opens the rule otherwise.
CommonCard {
    id: root

    required property AddedRulesPage page
    property string ruleId: ""
    property string typeName: ""
    property string payload: ""
    property string target: ""
    property int targetColor: 0
    property bool invalid: false
    property bool isSelecting: false

    function tapped() {
        if (isSelecting)
            page.toggle(ruleId)
        else
            page.addOrEdit(ruleId)
    }

    type: CardType.Filled
    isError: invalid
    implicitHeight: Math.max(left.implicitHeight, 40) + 16
    onClicked: tapped()

    Item {
        width: root.width
        height: root.implicitHeight
        Column {
            id: left
            x: 16
            width: parent.width - x - right.width - check.width - 28
            anchors.verticalCenter: parent.verticalCenter
            Text {
                objectName: "ruleType"
                width: parent.width
                text: root.typeName
                font.family: "JetBrains Mono"
                font.pixelSize: Theme.bodyLarge.pixelSize
                color: Theme.colors.onSurface
                elide: Text.ElideRight
            }
            TooltipText {
                objectName: "rulePayload"
                width: parent.width
                text: root.payload
                font.family: "JetBrains Mono"
                font.pixelSize: Theme.bodyMedium.pixelSize
                color: Theme.colors.onSurface
                opacity: 0.6
            }
        }
        Row {
            id: right
            anchors.right: check.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            ToolButton {
                objectName: "infoButton"
                visible: root.invalid
                width: 36
                height: 36
                anchors.verticalCenter: parent.verticalCenter
                icon.source: "qrc:/qt/qml/Dravik/Widgets/icons/info.svg"
                icon.color: Theme.colors.error
                ToolTip.visible: hovered
                ToolTip.text: L10n.tip
                onClicked: root.page.showInfo(root.ruleId)
            }
            TooltipText {
                objectName: "ruleTarget"
                visible: root.target !== ""
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, root.width / 2 - (root.invalid ? 38 : 0) - 40)
                text: root.target
                font.family: "JetBrains Mono"
                font.pixelSize: Theme.bodyMedium.pixelSize
                color: root.page.targetColor(root.targetColor, Theme.colors.primary, Theme.colors.error, Theme.colors.tertiary)
            }
        }
        Rectangle {
            id: check
            objectName: "roundCheck"
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            width: 22
            height: 22
            radius: 11
            color: root.isSelected ? Theme.colors.primary : "transparent"
            border.width: root.isSelected ? 0 : 2
            border.color: Theme.colors.outline
            SvgIcon {
                anchors.centerIn: parent
                width: 16
                height: 16
                visible: root.isSelected
                source: "check"
                color: Theme.colors.onPrimary
            }
            TapHandler {
                margin: 10
                onTapped: root.page.toggle(root.ruleId)
            }
        }
    }
}
