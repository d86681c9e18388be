import QtQuick
import QtQuick.Controls
import Dravik.Widgets

// A banner image stretched to fill its box exactly, decoded for twice the
// display height. While it loads: the box on the surface container colour
// at 30 % with a small ring; when it fails: a crossed-out picture and
// "Loading failed".
Item {
    id: root

    property string url: ""
    readonly property int status: image.status

    Image {
        id: image
        objectName: "bannerImage"
        anchors.fill: parent
        source: root.url
        fillMode: Image.Stretch
        asynchronous: true
        cache: true
        sourceSize.height: Math.floor(root.height * 2)
    }
    Rectangle {
        objectName: "bannerLoading"
        visible: image.status === Image.Loading || image.status === Image.Null
        anchors.fill: parent
        color: Theme.alpha(Theme.colors.surfaceContainer, 0.3)
        BusyIndicator {
            anchors.centerIn: parent
            width: 24; height: 24
            running: parent.visible && Window.window !== null && Window.window.visible
        }
    }
    Rectangle {
        objectName: "bannerFailed"
        visible: image.status === Image.Error
        anchors.fill: parent
        color: Theme.alpha(Theme.colors.surfaceContainer, 0.3)
        Column {
            anchors.centerIn: parent
            spacing: 4
            SvgIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 32; height: 32
                source: "qrc:/qt/qml/Dravik/Carousel/icons/broken_image.svg"
                color: Theme.colors.onSurfaceVariant
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: L10n.loadingFailed
                font: Theme.bodySmall
                color: Theme.colors.onSurfaceVariant
            }
        }
    }
}
