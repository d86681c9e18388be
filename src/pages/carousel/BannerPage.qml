import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Carousel

// The "more" home page until its link groups exist: the banners of the
// remote configuration at the top of its content.
Item {
    id: root

    property string label
    property bool active: false
    property real bottomInset: 0

    objectName: "bannerPage"

    RemoteBanners { id: source }

    Flickable {
        anchors.fill: parent
        contentHeight: column.height + 32 + root.bottomInset
        clip: true
        Column {
            id: column
            x: 16; y: 16
            width: parent.width - 32
            spacing: 16
            CarouselBanner {
                width: parent.width
                visible: source.banners.length > 0
                items: source.banners
            }
        }
    }
}
