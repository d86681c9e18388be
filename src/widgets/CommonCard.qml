import QtQuick
import QtQuick.Templates as T
import Dravik.Widgets

// The frame of every card: an outlined (Plain) or filled button with an
// optional header, selected and error looks, and the press/hover/focus border.
T.AbstractButton {
    id: root

    property int type: CardType.Plain
    property bool isSelected: false
    property bool isError: false
    // Header: shown when the label is not empty.
    property string infoLabel: ""
    property string infoIcon: ""
    // Laid over the whole card while it is selected.
    property Component selectWidget: null
    property real radius: Theme.cardRadius
    property bool enterAnimation: false
    // Another scheme for a re-themed subtree.
    property ColorScheme colors: Theme.colors
    // Without an action the card is disabled and takes no taps.
    property bool interactive: true
    // A card reacts to hover, focus and press only when something handles its
    // taps (an onClicked, onPressed or onPressAndHold handler); what it holds
    // keeps its own controls either way.
    property bool hasAction: false
    readonly property bool reacts: interactive && hasAction
    default property alias content: body.data
    readonly property var look: Theme.card(type, isSelected, isError, reacts && (hovered || visualFocus || down), colors,
                                           colors.revision)

    Component.onCompleted: hasAction = Overlays.handles(root, "clicked") || Overlays.handles(root, "pressed")
                                       || Overlays.handles(root, "pressAndHold") || Overlays.handles(root, "released")

    enabled: interactive
    hoverEnabled: reacts
    focusPolicy: reacts ? Theme.strongFocus : Theme.noFocus
    padding: 0
    implicitWidth: Math.max(implicitBackgroundWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight, implicitContentHeight + topPadding + bottomPadding)

    background: AppShape {
        radius: root.radius
        color: root.look.background
        borderColor: root.look.border
        borderWidth: root.look.borderWidth
    }

    contentItem: Item {
        implicitWidth: column.implicitWidth
        implicitHeight: column.implicitHeight
        Column {
            id: column
            width: parent.width
            InfoHeader {
                visible: root.infoLabel.length > 0
                width: parent.width
                label: root.infoLabel
                icon: root.infoIcon
                colors: root.colors
                bottomInset: 0
            }
            Item {
                id: body
                width: parent.width
                implicitWidth: childrenRect.width
                implicitHeight: childrenRect.height
                height: implicitHeight
            }
        }
        Loader {
            anchors.fill: parent
            active: root.isSelected && root.selectWidget !== null
            sourceComponent: root.selectWidget
        }
    }

    FadeScaleEnter {
        target: root
        enabled: root.enterAnimation
    }
}
