import QtQuick
import Qt5Compat.GraphicalEffects

// What lies behind a floating piece (the tab bar), blurred as it changes
// and clipped to a rounded rectangle. Place it under the piece, filling it.
// Its own file so the shader effects load with the first use.
Item {
    id: root

    // The item behind the piece.
    property Item backdrop: null
    property real sigma: 22
    property real radius: 0

    ShaderEffectSource {
        id: picture
        anchors.fill: parent
        visible: false
        sourceItem: root.backdrop
        live: true
        // The part of the backdrop under this item (followed as it moves).
        sourceRect: root.backdrop ? root.mapToItem(root.backdrop, 0, 0, root.width, root.height) : Qt.rect(0, 0, 0, 0)
    }
    FastBlur {
        id: blur
        anchors.fill: parent
        visible: false
        source: picture
        radius: Math.min(64, root.sigma * 2)
    }
    Rectangle {
        id: mask
        anchors.fill: parent
        visible: false
        radius: root.radius
    }
    OpacityMask {
        anchors.fill: parent
        source: blur
        maskSource: mask
    }
}
