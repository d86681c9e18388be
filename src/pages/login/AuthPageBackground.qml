import QtQuick
import Dravik.Widgets
import Dravik.Login

// The sign-in pages' backdrop: the full-window picture on the desktop; on
// mobile the page colour with the header colour over the top 38 %.
Item {
    id: root

    property bool mobile: false
    readonly property color headerColor: (AuthKit.seed, AuthKit.headerColor(Theme.colors.primary, Theme.dark))
    default property alias content: holder.data

    // The picture (1600 x 1000) is drawn once the page has its size, at the
    // size it covers (in steps of an eighth, never above its own): drawing
    // it larger than shown costs start-up time and memory.
    Loader {
        anchors.fill: parent
        active: !root.mobile && root.width > 0 && root.height > 0
        sourceComponent: Image {
            objectName: "desktopBackground"
            source: AuthKit.backdropSource
            sourceSize: AuthKit.backdropSize(root.width, root.height, Screen.devicePixelRatio)
            fillMode: Image.PreserveAspectCrop
        }
    }
    Rectangle {
        anchors.fill: parent
        visible: root.mobile
        color: AuthKit.mobilePageColor(Theme.dark)
        Rectangle {
            objectName: "headerBand"
            width: parent.width
            height: parent.height * 0.38
            color: root.headerColor
        }
    }
    Item {
        id: holder
        anchors.fill: parent
    }
}
