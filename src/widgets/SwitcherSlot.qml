import QtQuick
import Dravik.Widgets

// One of a switcher's two stacked places, entering when shown and leaving
// (then unloading) when not.
Loader {
    id: root

    property bool shown: false
    property int mode: ContentSwitcher.FadeScale
    property int duration: 300
    property int alignment: Qt.AlignLeft | Qt.AlignVCenter
    property real progress: shown ? 1 : 0

    active: shown || progress > 0
    x: alignment & Qt.AlignHCenter ? (parent.width - width) / 2 : alignment & Qt.AlignRight ? parent.width - width : 0
    y: alignment & Qt.AlignTop ? 0 : alignment & Qt.AlignBottom ? parent.height - height : (parent.height - height) / 2
    opacity: mode === ContentSwitcher.FadeRotationScale ? 0.6 + 0.4 * progress
           : mode === ContentSwitcher.FadeThrough ? (shown ? Math.max(0, (progress - 0.35) / 0.65) : Math.max(0, (progress - 0.65) / 0.35))
           : progress
    scale: mode === ContentSwitcher.FadeScale ? 0.4 + 0.6 * progress
         : mode === ContentSwitcher.FadeThrough ? (shown ? 0.92 + 0.08 * progress : 1)
         : progress
    rotation: mode === ContentSwitcher.FadeRotationScale ? 360 * (0.8 + 0.2 * progress) : 0

    Behavior on progress {
        NumberAnimation {
            duration: root.duration
            easing.type: root.mode === ContentSwitcher.FadeScale ? (root.shown ? Easing.InBack : Easing.OutBack)
                       : root.mode === ContentSwitcher.FadeRotationScale ? (root.shown ? Easing.OutBack : Easing.InBack)
                       : Easing.Linear
        }
    }
}
