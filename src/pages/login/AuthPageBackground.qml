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

    Image {
        objectName: "desktopBackground"
        anchors.fill: parent
        visible: !root.mobile
        source: "qrc:/qt/qml/Dravik/Login/images/bgm.svg"
        sourceSize.width: 1600
        sourceSize.height: 1000
        fillMode: Image.PreserveAspectCrop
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
