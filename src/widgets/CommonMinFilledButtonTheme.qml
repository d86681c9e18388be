import QtQuick
import QtQuick.Templates as T
import Dravik.Widgets

// Compacts the buttons inside it: 8 on the left and right, visual density −2
// (8 smaller each way) and the tap target shrunk to the button.
Item {
    id: root

    default property alias content: box.data

    implicitWidth: box.childrenRect.width
    implicitHeight: box.childrenRect.height

    function compact(item) {
        for (let i = 0; i < item.children.length; ++i) {
            const child = item.children[i]
            if (child instanceof T.AbstractButton) {
                child.leftPadding = 8
                child.rightPadding = 8
                child.topInset = 0
                child.bottomInset = 0
                const height = child.implicitContentHeight + child.topPadding + child.bottomPadding
                child.implicitHeight = Math.max(0, height - 8)
            }
            compact(child)
        }
    }

    Item {
        id: box
        anchors.fill: parent
        onChildrenChanged: root.compact(box)
    }
    Component.onCompleted: compact(box)
}
