import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Dravik.Widgets
import Dravik.Tools

// The theme colour: the variant button or, while a colour is marked, Cancel;
// the reset button while the colour is not the default; the colour grid
// with the add tile.
Column {
    id: root

    required property ThemePage page
    readonly property string iconBase: "qrc:/qt/qml/Dravik/Tools/icons/"

    InfoHeader {
        width: parent.width
        label: L10n.themeColor
        icon: "qrc:/qt/qml/Dravik/Widgets/icons/palette.svg"
        FilledButton {
            objectName: "variantButton"
            visible: !root.page.marking
            text: root.page.variantLabel
            onClicked: root.page.changeVariant()
        }
        FilledButton {
            objectName: "cancelMarkButton"
            visible: root.page.marking
            text: L10n.cancel
            onClicked: root.page.clearMark()
        }
        TonalIconButton {
            objectName: "resetButton"
            visible: !root.page.marking && !root.page.isDefault
            iconSource: "qrc:/qt/qml/Dravik/Widgets/icons/replay.svg"
            iconSize: 20
            tip: L10n.reset
            onClicked: root.page.reset()
        }
    }

    Item {
        id: gridArea
        x: 16
        width: parent.width - 32
        height: grid.height
        readonly property int columns: root.page.gridColumns(width)
        readonly property real side: root.page.gridSide(width)
        Flow {
            id: grid
            objectName: "colorGrid"
            width: parent.width
            spacing: 16
            Repeater {
                model: root.page.tiles
                delegate: Item {
                    id: tile
                    required property var modelData
                    required property int index
                    objectName: "tile" + index
                    width: gridArea.side
                    height: gridArea.side
                    ColorSchemeBox {
                        width: tile.width
                        height: tile.height
                        primaryColor: tile.modelData.color
                        hasPrimaryColor: tile.modelData.hasColor
                        isSelected: tile.modelData.selected
                        scale: press.pressed && press.held ? 0.95 : 1
                        Behavior on scale { NumberAnimation { duration: Theme.duration(200); easing.type: Easing.OutQuad } }
                    }
                    // A tap selects, a long press marks the colour for removal.
                    MouseArea {
                        id: press
                        objectName: "tilePress"
                        anchors.fill: parent
                        property bool held: false
                        onPressed: held = false
                        onClicked: if (!held) root.page.select(tile.index)
                        onPressAndHold: { held = true; root.page.mark(tile.index) }
                    }
                    Rectangle {
                        anchors.centerIn: parent
                        visible: tile.modelData.marked
                        width: deleteButton.width + 16
                        height: deleteButton.height + 16
                        radius: width / 2
                        color: Theme.alpha("white", 0.4)
                        TonalIconButton {
                            id: deleteButton
                            objectName: "deleteButton"
                            anchors.centerIn: parent
                            iconSource: "qrc:/qt/qml/Dravik/Widgets/icons/delete.svg"
                            iconSize: 30
                            iconColor: Theme.colors.primary
                            tip: L10n.delete_
                            onClicked: root.page.deleteMarked()
                        }
                    }
                }
            }
            Item {
                objectName: "addTile"
                visible: !root.page.marking
                width: gridArea.side
                height: gridArea.side
                TonalIconButton {
                    anchors.fill: parent
                    anchors.margins: 4
                    iconSource: "qrc:/qt/qml/Dravik/Widgets/icons/add.svg"
                    iconSize: 32
                    iconColor: Theme.colors.primary
                    cornerRadius: 16
                    tip: L10n.add
                    onClicked: root.page.add()
                }
            }
        }
    }
}
