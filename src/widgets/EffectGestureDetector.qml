import QtQuick
import Dravik.Widgets

// Shrinks its content to 95 % while a long press holds.
Item {
    id: root

    default property alias content: box.data
    property bool held: false
    signal longPressed()

    implicitWidth: box.childrenRect.width
    implicitHeight: box.childrenRect.height

    Item {
        id: box
        anchors.fill: parent
        scale: root.held ? 0.95 : 1
        Behavior on scale {
            NumberAnimation { duration: Theme.duration(200); easing.type: Easing.OutQuad }
        }
    }
    TapHandler {
        onLongPressed: {
            root.held = true
            root.longPressed()
        }
        onPressedChanged: if (!pressed) root.held = false
    }
}
