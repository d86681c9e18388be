import QtQuick
import Qt5Compat.GraphicalEffects

// The grey of a disabled DisabledMask: luminance grey, lifted. Its own file
// so the shader effects (and their libraries) load with the first grey
// drawn, not with the kit.
BrightnessContrast {
    brightness: 30 / 255
    layer.enabled: true
    layer.effect: Desaturate { desaturation: 1 }
}
