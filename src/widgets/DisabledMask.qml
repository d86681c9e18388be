import QtQuick
import Qt5Compat.GraphicalEffects
import Dravik.Widgets

// Greys its content out while disabled (luminance grey, lifted); the content
// keeps its state when the mask switches. The software renderer has no
// shader effects, so it dims the content instead.
Item {
    id: root

    property bool isDisabled: false
    default property alias content: box.data

    implicitWidth: box.childrenRect.width
    implicitHeight: box.childrenRect.height

    Item {
        id: box
        anchors.fill: parent
        opacity: root.isDisabled && GraphicsInfo.api === GraphicsInfo.Software ? 0.5 : 1
        layer.enabled: root.isDisabled && GraphicsInfo.api !== GraphicsInfo.Software
        layer.effect: BrightnessContrast {
            brightness: 30 / 255
            layer.enabled: true
            layer.effect: Desaturate { desaturation: 1 }
        }
    }
}
