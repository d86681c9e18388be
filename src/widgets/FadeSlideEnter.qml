import QtQuick
import Dravik.Widgets

// Plays the fade-and-slide entrance on target once: it rises from distance
// below its place (not under reduced motion).
QtObject {
    id: root

    property Item target
    property real distance: 12
    property real progress: Theme.reducedMotion ? 1 : 0

    readonly property NumberAnimation animation: NumberAnimation {
        target: root
        property: "progress"
        from: 0
        to: 1
        duration: 300
        running: !Theme.reducedMotion
    }
    readonly property Binding opacityBinding: Binding {
        target: root.target
        property: "opacity"
        value: Theme.slideOpacity(root.progress)
    }
    readonly property Translate translate: Translate {
        y: Theme.slideOffset(root.progress, root.distance)
    }
    Component.onCompleted: if (target) target.transform = [translate]
}
