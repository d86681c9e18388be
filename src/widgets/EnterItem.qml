import QtQuick
import Dravik.Widgets

// Plays a fade-and-slide entrance (12 up) for 300 ms after its delay, once.
// It shows its child at once under reduced motion or while its page's own
// transition is still running (skipEntrance).
Item {
    id: root

    property int delay: 0
    property bool skipEntrance: false
    // Decided once, when the item is first shown.
    property bool skipped: true
    property real progress: 1
    default property alias content: body.data

    implicitWidth: body.childrenRect.width
    implicitHeight: body.childrenRect.height

    Component.onCompleted: {
        skipped = skipEntrance || Theme.reducedMotion
        if (!skipped) {
            progress = 0
            entrance.start()
        }
    }

    SequentialAnimation {
        id: entrance
        PauseAnimation { duration: root.delay }
        NumberAnimation { target: root; property: "progress"; from: 0; to: 1; duration: 300 }
    }

    Item {
        id: body
        width: root.width
        height: root.height
        opacity: root.skipped ? 1 : Theme.slideOpacity(root.progress)
        transform: Translate { y: root.skipped ? 0 : Theme.slideOffset(root.progress, 12) }
    }
}
