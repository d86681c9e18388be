import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Login

// The mobile layout's scrolling column: top space, brand header, form card
// and an optional footer.
Flickable {
    id: root

    property string icon: ""
    property bool showBrand: false
    property string brandSubtitle: ""
    property string title: ""
    property string subtitle: ""
    property real topSpacing: 68
    property Component footer: null
    default property alias content: card.content

    contentWidth: width
    contentHeight: column.implicitHeight + 24
    clip: true
    ScrollBar.vertical: CommonScrollBar {}

    Column {
        id: column
        width: root.width
        Item { width: 1; height: root.topSpacing }
        AuthBrandHeader {
            visible: root.icon !== "" || root.showBrand || root.brandSubtitle !== ""
            anchors.horizontalCenter: parent.horizontalCenter
            icon: root.icon
            subtitle: root.brandSubtitle
            showTitle: root.showBrand
        }
        Item {
            visible: root.icon !== "" || root.showBrand || root.brandSubtitle !== ""
            width: 1
            height: 20
        }
        AuthFormCard {
            id: card
            anchors.horizontalCenter: parent.horizontalCenter
            windowWidth: root.width
            title: root.title
            subtitle: root.subtitle
        }
        Item { visible: root.footer !== null; width: 1; height: 16 }
        Loader {
            anchors.horizontalCenter: parent.horizontalCenter
            sourceComponent: root.footer
        }
    }
}
