import QtQuick
import Dravik.Widgets

// The banners of the remote configuration: one at a time, advancing every
// 4 s when there are several, with page dots; a tap opens its address.
Item {
    id: root
    objectName: "moreBanners"
    property var banners: []
    signal opened(string address)

    implicitHeight: width >= 400 ? 145 : 100

    ListView {
        id: pager
        anchors.fill: parent
        orientation: ListView.Horizontal
        snapMode: ListView.SnapOneItem
        highlightRangeMode: ListView.StrictlyEnforceRange
        highlightMoveDuration: Theme.reducedMotion ? 0 : 800
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        model: root.banners
        delegate: Item {
            required property var modelData
            required property int index
            width: pager.width
            height: pager.height
            Rectangle {
                anchors.fill: parent
                radius: 16
                color: Theme.colors.surfaceContainerHigh
                clip: true
                Image {
                    id: image
                    anchors.fill: parent
                    source: modelData.image
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                }
                SvgIcon {
                    anchors.centerIn: parent
                    visible: image.status !== Image.Ready
                    width: 32; height: 32
                    source: "qrc:/qt/qml/Dravik/Account/icons/link.svg"
                    color: Theme.colors.primary
                }
            }
            TvInkTarget {
                objectName: "banner_" + index
                anchors.fill: parent
                radius: 16
                onTapped: root.opened(modelData.address)
            }
        }
    }
    Timer {
        interval: 4000
        repeat: true
        running: root.banners.length > 1 && root.visible && !Theme.reducedMotion
        onTriggered: pager.currentIndex = (pager.currentIndex + 1) % root.banners.length
    }
    Row {
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 8
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 6
        visible: root.banners.length > 1
        Repeater {
            model: root.banners.length
            delegate: Rectangle {
                required property int index
                width: index === pager.currentIndex ? 16 : 6
                height: 6
                radius: 3
                color: index === pager.currentIndex ? "white" : Theme.alpha("white", 0.5)
            }
        }
    }
}
