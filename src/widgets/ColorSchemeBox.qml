import QtQuick
import Dravik.Widgets

// A square tile previewing the scheme of a primary colour (none: the
// system's colours, marked with the picker icon).
Item {
    id: root

    property color primaryColor
    // Without a colour the tile previews the system's colours.
    property bool hasPrimaryColor: false
    property bool isSelected: false
    signal pressed()

    implicitWidth: 88
    implicitHeight: 88

    readonly property ColorScheme colors: scheme.colors

    SeededScheme {
        id: scheme
        primaryColor: root.primaryColor
        hasPrimaryColor: root.hasPrimaryColor
        dark: Theme.dark
    }
    CommonCard {
        id: card
        anchors.fill: parent
        type: CardType.Plain
        isSelected: root.isSelected
        colors: scheme.colors
        selectWidget: Component {
            Item {
                SelectIcon {
                    objectName: "selectIcon"
                    anchors.centerIn: parent
                    colors: scheme.colors
                }
            }
        }
        onClicked: root.pressed()
        SchemeSwatch {
            x: (card.width - width) / 2
            y: (card.height - height) / 2
            width: Math.min(72, card.width - 16)
            height: width
            colors: scheme.colors
        }
    }
    SvgIcon {
        objectName: "pickerIcon"
        visible: !root.hasPrimaryColor
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 4
        width: 20
        height: 20
        source: "colorize"
        color: scheme.colors.primary
    }
}
