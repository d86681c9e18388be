import QtQuick
import QtQuick.Templates as T
import Dravik.Widgets

// Compacts the icon buttons inside it: 4 on the left and right, visual
// density −2 (8 smaller each way), the tap target shrunk to the button and
// icons of 20 at the text scale.
Item {
    id: root

    default property alias content: box.data
    readonly property real iconSize: 20 * Theme.textScale

    implicitWidth: box.childrenRect.width
    implicitHeight: box.childrenRect.height

    function compact(item) {
        for (let i = 0; i < item.children.length; ++i) {
            const child = item.children[i]
            if (child instanceof T.AbstractButton) {
                child.leftPadding = 4
                child.rightPadding = 4
                child.topInset = 0
                child.bottomInset = 0
                child.icon.width = Qt.binding(() => root.iconSize)
                child.icon.height = Qt.binding(() => root.iconSize)
                child.implicitHeight = Qt.binding(() => root.iconSize + 16 - 8)
                child.implicitWidth = Qt.binding(() => root.iconSize + 8)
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
