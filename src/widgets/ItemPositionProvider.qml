import QtQuick
import Dravik.Widgets

// Tells the decorated rows inside it where they stand in their group (a row
// whose own itemPosition is None takes the nearest provider's).
Item {
    id: root

    readonly property bool itemPositionProvider: true
    property int position: ItemPosition.None
    default property alias content: box.data

    implicitWidth: box.childrenRect.width
    implicitHeight: box.childrenRect.height

    Item {
        id: box
        width: root.width
        height: root.height
    }
}
