import QtQuick
import Dravik.Widgets

// Plays the fade-and-scale entrance on target once, when created (not under
// reduced motion, where the target shows at once).
QtObject {
    id: root

    property Item target
    property bool enabled: true
    property real progress: enabled && !Theme.reducedMotion ? 0 : 1

    readonly property NumberAnimation animation: NumberAnimation {
        target: root
        property: "progress"
        from: 0
        to: 1
        duration: 300
        running: root.enabled && !Theme.reducedMotion
    }

    readonly property Binding opacityBinding: Binding {
        target: root.target
        property: "opacity"
        value: Theme.enterOpacity(root.progress)
        when: root.enabled
    }
    readonly property Binding scaleBinding: Binding {
        target: root.target
        property: "scale"
        value: Theme.enterScale(root.progress)
        when: root.enabled
    }
}
