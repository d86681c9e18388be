import QtQuick

// Its content takes pointer input only while active.
Item {
    id: root

    property bool isActive: true
    default property alias content: box.data

    implicitWidth: box.childrenRect.width
    implicitHeight: box.childrenRect.height

    Item {
        id: box
        anchors.fill: parent
        enabled: root.isActive
    }
}
