import QtQuick
import Dravik.Widgets

// Cross-fades between a list's content and its empty state: the incoming
// child fades in over 300 ms (emphasized decelerate) while growing from 0.92,
// the outgoing fades out over 150 ms (ease-in); at once under reduced motion.
Item {
    id: root

    property bool isEmpty: false
    property string label: ""
    property int illustration: NullStatusIllustration.Data
    property Component content
    // The page is still in its own transition: show without the entrance.
    property bool skipEntrance: false

    readonly property Item contentItem: contentSlot.item
    readonly property Item nullStatus: emptySlot.item

    component Slot: Loader {
        id: slot
        property bool shown: false
        property real progress: shown ? 1 : 0
        anchors.fill: parent
        active: shown || progress > 0
        opacity: progress
        scale: 0.92 + 0.08 * progress
        Behavior on progress {
            NumberAnimation {
                duration: slot.shown ? Theme.duration(300) : Theme.duration(150)
                easing.type: Easing.Bezier
                easing.bezierCurve: slot.shown ? [0.05, 0.7, 0.1, 1.0, 1.0, 1.0] : [0.42, 0.0, 1.0, 1.0, 1.0, 1.0]
            }
        }
    }

    Slot {
        id: contentSlot
        objectName: "contentSlot"
        shown: !root.isEmpty
        sourceComponent: root.content
    }
    Slot {
        id: emptySlot
        objectName: "emptySlot"
        shown: root.isEmpty
        sourceComponent: NullStatus {
            label: root.label
            illustration: root.illustration
            skipEntrance: root.skipEntrance
        }
    }
}
