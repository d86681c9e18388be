import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dravik.Widgets
import Dravik.Store

// The plan detail page: header card, the option grid and the notice.
Item {
    id: root
    required property PlanDetailVM vm
    readonly property real windowWidth: Window.window ? Window.window.width : width
    readonly property int columns: root.vm.columnsFor(windowWidth)
    readonly property int rowHeight: root.vm.rowHeightFor(windowWidth)

    Component.onCompleted: root.vm.start()

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight + 32
        clip: true
        ColumnLayout {
            id: column
            x: 16; y: 16
            width: root.width - 32
            spacing: 12

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: header.implicitHeight + 32
                radius: 12
                color: Theme.colors.primaryContainer
                Column {
                    id: header
                    x: 16; y: 16
                    width: parent.width - 32
                    spacing: 6
                    Label { text: root.vm.planName; font.pixelSize: Theme.titleLarge.pixelSize; font.bold: true; color: Theme.colors.onPrimaryContainer; width: parent.width; wrapMode: Text.Wrap }
                    Label { text: root.vm.headerLine; font: Theme.bodyMedium; color: Theme.colors.onPrimaryContainer; width: parent.width; wrapMode: Text.Wrap }
                }
            }
            Label { text: L10n.selectPricePeriod; font: Theme.titleMedium; color: Theme.colors.onSurface }
            // Cards placed by hand: the option list is rebuilt with every
            // change of the model, which a nested layout did not follow.
            Item {
                id: optionGrid
                objectName: "optionGrid"
                Layout.fillWidth: true
                readonly property real cellWidth: (width - (root.columns - 1) * 6) / root.columns
                readonly property int rows: Math.ceil(root.vm.options.length / root.columns)
                implicitHeight: rows > 0 ? rows * root.rowHeight + (rows - 1) * 6 : 0
                Repeater {
                    model: root.vm.options
                    PriceOptionCard {
                        required property var modelData
                        required property int index
                        option: modelData
                        x: (index % root.columns) * (optionGrid.cellWidth + 6)
                        y: Math.floor(index / root.columns) * (root.rowHeight + 6)
                        width: optionGrid.cellWidth
                        height: root.rowHeight
                        onTapped: root.vm.selectOption(index)
                    }
                }
            }
            Rectangle {
                Layout.fillWidth: true
                visible: root.vm.notice.length > 0
                implicitHeight: noticeText.implicitHeight + 24
                radius: 8
                color: Theme.colors.secondaryContainer
                Label {
                    id: noticeText
                    x: 12; y: 12
                    width: parent.width - 24
                    wrapMode: Text.Wrap
                    text: root.vm.notice
                    font: Theme.bodySmall
                    color: Theme.colors.onSecondaryContainer
                }
            }
        }
    }
}
