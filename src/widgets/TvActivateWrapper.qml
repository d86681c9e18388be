import QtQuick

// Activation by a remote's select key on television platforms; on the
// desktop its content is shown as it is.
Item {
    id: root

    property var onActivate: null
    default property alias content: box.data

    implicitWidth: box.childrenRect.width
    implicitHeight: box.childrenRect.height

    Item {
        id: box
        anchors.fill: parent
    }
}
