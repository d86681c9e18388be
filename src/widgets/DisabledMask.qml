import QtQuick
import Dravik.Widgets

// Greys its content out while disabled (luminance grey, lifted); the content
// keeps its state when the mask switches. The software renderer has no
// shader effects, so it dims the content instead. The grey effect
// (DisabledGreyEffect.qml) is made with the first grey this mask draws.
Item {
    id: root

    property bool isDisabled: false
    // Whether shader effects draw the grey: not with the software renderer,
    // nor before the window's renderer is known.
    property bool shaderEffects: GraphicsInfo.api !== GraphicsInfo.Software && GraphicsInfo.api !== GraphicsInfo.Unknown
    default property alias content: box.data
    // The grey effect's component once needed (owned by this mask).
    property Component greyEffect: null
    readonly property bool greyed: isDisabled && shaderEffects

    function ensureGreyEffect() {
        if (!greyed || greyEffect)
            return
        const component = Qt.createComponent("DisabledGreyEffect.qml", Component.PreferSynchronous, root)
        if (component.status !== Component.Ready) {
            console.warn("DisabledMask:", component.errorString())
            return
        }
        greyEffect = component
    }
    onGreyedChanged: ensureGreyEffect()
    Component.onCompleted: ensureGreyEffect()

    implicitWidth: box.childrenRect.width
    implicitHeight: box.childrenRect.height

    Item {
        id: box
        anchors.fill: parent
        opacity: root.isDisabled && !root.shaderEffects ? 0.5 : 1
        layer.enabled: root.greyed && root.greyEffect !== null
        layer.effect: root.greyEffect
    }
}
