import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Carousel

// The banners of the remote configuration as a row of images that advances
// by itself every 4 s (wrapping around) when there are several; a pressed
// pointer holds it, a tap opens the banner's link. 145 high from a window
// width of 400, else 100. Position dots with more than one banner.
Item {
    id: root

    // Each {"Carouselimages": text, "Carouseladdress": text}.
    property var items: []
    property CarouselModel model: CarouselModel {}
    readonly property real windowWidth: Window.window ? Window.window.width : width

    objectName: "carouselBanner"
    implicitHeight: model.heightFor(windowWidth)
    height: implicitHeight

    onItemsChanged: model.banners = items
    Component.onCompleted: model.banners = items

    // Another page or dialog over the root navigator covers the carousel.
    Binding {
        target: root.model
        property: "covered"
        value: Overlays.root !== null && Overlays.root.count > 0
    }

    Connections {
        target: root.model
        function onAdvanced(index) { if (view.currentIndex !== index) view.incrementCurrentIndex() }
    }

    PathView {
        id: view
        objectName: "carouselView"
        anchors.fill: parent
        clip: true
        model: root.model
        interactive: root.model.count > 1
        snapMode: PathView.SnapOneItem
        highlightRangeMode: PathView.StrictlyEnforceRange
        preferredHighlightBegin: 0.5
        preferredHighlightEnd: 0.5
        highlightMoveDuration: Theme.duration(800)
        pathItemCount: Math.max(1, root.model.count)
        path: Path {
            startX: view.width / 2 - Math.max(1, root.model.count) * view.width / 2
            startY: view.height / 2
            PathLine {
                x: view.width / 2 + Math.max(1, root.model.count) * view.width / 2
                y: view.height / 2
            }
        }
        onCurrentIndexChanged: root.model.currentIndex = currentIndex
        onMovementStarted: root.model.press()
        onMovementEnded: root.model.release()

        delegate: Item {
            id: banner
            required property int index
            required property string image
            required property string link
            objectName: "banner" + index
            width: view.width
            height: view.height
            // A soft drop shadow under the rounded box.
            Rectangle {
                x: 0; y: 2
                width: parent.width
                height: parent.height
                radius: 12
                color: Qt.rgba(0, 0, 0, Theme.dark ? 0.3 : 0.1)
            }
            Rectangle {
                id: frame
                anchors.fill: parent
                radius: 12
                color: Theme.colors.surfaceContainer
                CarouselImage {
                    anchors.fill: parent
                    url: banner.image
                    radius: frame.radius
                }
                // The picture's corners take the page's colour outside the
                // rounded box (an image is not clipped to a radius).
                Rectangle {
                    anchors.fill: parent
                    anchors.margins: -8
                    radius: frame.radius + 8
                    color: "transparent"
                    border.width: 8
                    border.color: Theme.colors.surface
                }
            }
            TapHandler {
                onTapped: root.model.openLink(banner.link)
            }
        }

    }
    // A pressed pointer holds the advance (without taking the press); its
    // release starts it again unless the view goes on moving.
    PointHandler {
        objectName: "holdHandler"
        onActiveChanged: {
            if (active)
                root.model.press()
            else if (!view.moving)
                root.model.release()
        }
    }

    CarouselDots {
        objectName: "carouselDots"
        visible: root.model.count > 1
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 8
        count: root.model.count
        currentIndex: root.model.currentIndex
    }
}
