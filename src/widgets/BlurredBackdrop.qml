import QtQuick
import Qt5Compat.GraphicalEffects

// A still, blurred picture of what lies behind an open dialog or sheet. Its
// own file so the shader effects (and their libraries) load with the first
// blurred surface, not with the kit.
FastBlur {
    id: root

    // The item pictured (taken once, not followed).
    property Item backdrop: null

    source: ShaderEffectSource { sourceItem: root.backdrop; live: false }
    radius: 5 * 2
}
