import QtQuick
import Qt5Compat.GraphicalEffects

// A still, blurred picture of what lies behind an open dialog or sheet. Its
// own file so the shader effects (and their libraries) load with the first
// blurred surface, not with the kit.
FastBlur {
    id: root

    // The item pictured (taken once, not followed; taken again when the
    // theme changes, so the backdrop never keeps the old brightness).
    property Item backdrop: null
    readonly property ShaderEffectSource picture: pictureSource

    source: ShaderEffectSource { id: pictureSource; sourceItem: root.backdrop; live: false }
    radius: 5 * 2

    Connections {
        target: Theme
        function onColorsChanged() {
            pictureSource.scheduleUpdate()
            settled.restart()
        }
    }
    // Once more after colour transitions behind it have ended.
    Timer { id: settled; interval: 400; onTriggered: pictureSource.scheduleUpdate() }
}
