import QtQuick
import Dravik.Widgets
import Dravik.Store

// The payment page's 3-pixel load bar: the progress when above 0, otherwise
// a sweep. Only this item follows the progress.
Item {
    id: root
    property PaymentWebViewModel model
    readonly property real progress: root.model ? root.model.progress : 0

    height: 3
    clip: true
    Rectangle {
        objectName: "determinate"
        visible: root.progress > 0
        height: parent.height
        width: parent.width * Math.min(1, root.progress)
        color: Theme.colors.primary
    }
    Rectangle {
        id: sweep
        visible: root.progress <= 0
        height: parent.height
        width: parent.width / 3
        color: Theme.colors.primary
        NumberAnimation on x {
            running: sweep.visible && root.visible && !Theme.reducedMotion
            loops: Animation.Infinite
            from: -sweep.width
            to: root.width
            duration: 1200
        }
    }
}
