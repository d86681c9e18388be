import QtQuick
import Qt5Compat.GraphicalEffects
import Dravik.Widgets

// What lies behind an open dialog or sheet, blurred: the navigator's
// backdrop and the surfaces open below this one (a sheet under a dialog),
// bottom first, as the user saw them when this surface opened. Its own file
// so the shader effects (and their libraries) load with the first blurred
// surface, not with the kit.
Item {
    id: root

    // The item under every surface of the navigator.
    property Item backdrop: null
    // The surfaces under this one, bottom first.
    property var below: []
    // Pictures follow what they show (while this surface opens); otherwise
    // they are taken once and kept.
    property bool live: false
    readonly property alias blurEffect: blurItem
    readonly property alias scene: sceneItem

    function refresh() {
        base.scheduleUpdate()
        for (let i = 0; i < layers.count; ++i) {
            const layer = layers.itemAt(i)
            if (layer)
                layer.scheduleUpdate()
        }
    }
    // A still taken at another size would be stretched.
    onWidthChanged: refresh()
    onHeightChanged: refresh()

    Item {
        id: sceneItem
        anchors.fill: parent
        visible: false
        ShaderEffectSource {
            id: base
            anchors.fill: parent
            sourceItem: root.backdrop
            live: root.live
        }
        Repeater {
            id: layers
            model: root.below
            ShaderEffectSource {
                required property var modelData
                anchors.fill: parent
                sourceItem: modelData
                live: root.live
            }
        }
    }
    FastBlur {
        id: blurItem
        anchors.fill: parent
        source: sceneItem
        // Sigma 5 of the kit's one blur filter.
        radius: 5 * 2
    }

    // Taken again when the theme changes, so the backdrop never keeps the old
    // brightness, and once more after colour transitions behind it have ended;
    // so too when the language changes, so it never shows the old texts.
    function retake() {
        refresh()
        settled.restart()
    }
    Connections {
        target: Theme
        function onColorsChanged() { root.retake() }
    }
    Connections {
        target: L10n
        function onLanguageChanged() { root.retake() }
    }
    Timer { id: settled; interval: 400; onTriggered: root.refresh() }
}
