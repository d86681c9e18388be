import QtQuick
import Dravik.Widgets

// Replaces its content when key changes: the old content plays its exit
// while the new one plays its entrance, stacked. The three kit switchers
// (FadeScaleBox, FadeRotationScaleBox, FadeThroughBox) set the mode.
Item {
    id: root

    enum Mode { FadeScale, FadeRotationScale, FadeThrough }
    property int mode: ContentSwitcher.FadeScale
    property Component sourceComponent
    property var key
    property int alignment: Qt.AlignLeft | Qt.AlignVCenter
    readonly property int duration: Theme.duration(300)
    property int current: 0
    readonly property Item item: current === 0 ? first.item : second.item

    implicitWidth: Math.max(first.implicitWidth, second.implicitWidth)
    implicitHeight: Math.max(first.implicitHeight, second.implicitHeight)

    property bool ready: false
    Component.onCompleted: ready = true
    onKeyChanged: {
        if (!ready)
            return
        const next = current === 0 ? second : first
        next.sourceComponent = root.sourceComponent
        current = 1 - current
    }
    onSourceComponentChanged: if (root.item === null) first.sourceComponent = root.sourceComponent

    SwitcherSlot {
        id: first
        shown: root.current === 0
        mode: root.mode
        duration: root.duration
        alignment: root.alignment
        sourceComponent: root.sourceComponent
    }
    SwitcherSlot {
        id: second
        shown: root.current === 1
        mode: root.mode
        duration: root.duration
        alignment: root.alignment
    }
}
