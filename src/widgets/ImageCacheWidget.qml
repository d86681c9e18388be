import QtQuick
import Dravik.Widgets

// An image from the network through the shared image cache: the fallback
// while there is no file (and when the file fails), the cached file at once,
// a fresh one when the cached copy expired.
Item {
    id: root

    property string url: ""
    property Component fallback: null
    readonly property url file: source.file
    readonly property bool showsImage: source.file.toString().length > 0

    CachedImage {
        id: source
        url: root.url
    }
    Loader {
        anchors.fill: parent
        active: !root.showsImage && root.fallback !== null
        sourceComponent: root.fallback
    }
    CommonImage {
        anchors.fill: parent
        visible: root.showsImage
        file: source.file
        isSvg: source.isSvg
        errorComponent: root.fallback
    }
}
