import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Store

// One purchasable option of the plan detail grid; every text from the model.
Rectangle {
    id: root
    required property var option
    signal tapped()
    readonly property color ink: root.option.selected ? Theme.colors.onPrimaryContainer : Theme.colors.onSurface

    objectName: "option_" + root.option.type
    radius: 12
    color: root.option.selected ? Theme.colors.primaryContainer
         : (root.option.isReset ? Theme.colors.tertiaryContainer : Theme.colors.surfaceContainerHighest)
    border.width: root.option.selected ? 2 : 0
    border.color: Theme.colors.primary

    Column {
        anchors.fill: parent
        anchors.margins: 8
        spacing: 2
        Row {
            spacing: 4
            Label { text: root.option.period; font.bold: true; color: root.ink }
            Label { visible: root.option.selected; text: "\u2713"; color: root.ink }
            CommonBusyIndicator { objectName: "checkingSpinner"; visible: root.option.checking && !root.option.selected; running: visible; width: 14; height: 14 }
        }
        Rectangle {
            visible: root.option.badge.length > 0
            width: badgeText.implicitWidth + 8; height: badgeText.implicitHeight + 2
            radius: 4
            color: Theme.colors.error
            Label { id: badgeText; anchors.centerIn: parent; text: root.option.badge; font: Theme.labelSmall; color: Theme.colors.onError }
        }
        Label { visible: root.option.isReset; text: root.option.secondLine; font: Theme.bodySmall; color: root.ink }
        CommonBusyIndicator { objectName: "priceSpinner"; visible: root.option.preLoading; running: visible; width: 16; height: 16 }
        Row {
            visible: !root.option.preLoading
            spacing: 6
            Label { text: root.option.checking ? root.option.verifyingText : root.option.priceText; font.bold: !root.option.checking; color: root.ink }
            Label {
                visible: !root.option.checking && root.option.struckText.length > 0
                text: root.option.struckText
                font.strikeout: true
                font.pixelSize: Theme.bodySmall.pixelSize
                opacity: root.option.struckFaded ? 0.6 : 1
                color: root.ink
            }
        }
    }
    MouseArea {
        objectName: "tapArea"
        anchors.fill: parent
        enabled: !root.option.checking
        onClicked: root.tapped()
    }
}
