import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.RichText

// A banner image stretched to fill its box exactly and clipped to its
// rounded corners (painted, so that every scene graph backend clips it).
// While it loads: the box on the surface container colour
// at 30 % with a small ring; when it fails: a crossed-out picture and
// "Loading failed".
Item {
    id: root

    property string url: ""
    property real radius: 0
    // RichImage.Null, Loading, Ready or Error.
    readonly property int status: image.status

    RichImage {
        id: image
        objectName: "bannerImage"
        anchors.fill: parent
        url: root.url
        mode: RichImage.Stretch
        radius: root.radius
    }
    Rectangle {
        objectName: "bannerLoading"
        visible: image.status === RichImage.Loading || image.status === RichImage.Null
        anchors.fill: parent
        radius: root.radius
        color: Theme.alpha(Theme.colors.surfaceContainer, 0.3)
        CommonBusyIndicator {
            anchors.centerIn: parent
            width: 24; height: 24
            running: parent.visible && Window.window !== null && Window.window.visible
        }
    }
    Rectangle {
        objectName: "bannerFailed"
        visible: image.status === RichImage.Error
        anchors.fill: parent
        radius: root.radius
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
