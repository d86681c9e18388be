import QtQuick
import Dravik.Widgets

// An image file, SVG or bitmap; the error component replaces it when the
// file cannot be decoded.
Item {
    id: root

    property url file
    property bool isSvg: false
    property Component errorComponent: null
    readonly property bool failed: image.status === Image.Error

    implicitWidth: image.implicitWidth
    implicitHeight: image.implicitHeight

    Image {
        id: image
        anchors.fill: parent
        visible: !root.failed
        source: root.file
        // SVGs are drawn at the item's size, bitmaps scaled.
        sourceSize: root.isSvg ? Qt.size(Math.max(1, root.width), Math.max(1, root.height)) : undefined
        fillMode: Image.PreserveAspectFit
        asynchronous: false
        smooth: true
    }
    Loader {
        anchors.fill: parent
        active: root.failed && root.errorComponent !== null
        sourceComponent: root.errorComponent
    }
}
