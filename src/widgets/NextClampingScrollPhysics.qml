import QtQuick
import Dravik.Widgets

// Clamping scrolling for a Flickable: it stops at the edges, and a position
// left beyond an edge when a drag ends (the content shrank under it) goes
// back to that edge at once, without a spring-back.
QtObject {
    id: root

    property Flickable target

    function settle() {
        if (!target)
            return
        const maxY = target.originY + Math.max(0, target.contentHeight - target.height)
        const s = ScrollRules.settle(target.contentY, target.originY, maxY, target.verticalVelocity)
        if (s.kind === "snapBack")
            target.contentY = s.end
    }

    onTargetChanged: if (target) target.boundsBehavior = Flickable.StopAtBounds
    readonly property Connections connections: Connections {
        target: root.target
        function onDragEnded() { root.settle() }
        function onMovementEnded() { root.settle() }
    }
}
