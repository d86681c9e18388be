import QtQuick
import Dravik.Widgets

// One dot per banner: the current one 10 across in the primary colour, the
// others 8 across in white at 70 %; size and colour change over 300 ms.
Row {
    id: root

    property int count: 0
    property int currentIndex: 0

    spacing: 6
    Repeater {
        model: root.count
        Item {
            required property int index
            readonly property bool current: index === root.currentIndex
            width: 10; height: 10
            Rectangle {
                objectName: "dot" + parent.index
                anchors.centerIn: parent
                width: parent.current ? 10 : 8
                height: width
                radius: width / 2
                color: parent.current ? Theme.colors.primary : Qt.rgba(1, 1, 1, 0.7)
                border.width: 0.5
                border.color: Qt.rgba(0, 0, 0, 0.15)
                Behavior on width { NumberAnimation { duration: Theme.duration(300) } }
                Behavior on color { ColorAnimation { duration: Theme.duration(300) } }
            }
        }
    }
}
