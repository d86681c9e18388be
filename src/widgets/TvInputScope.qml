import QtQuick

// The remote-control back key on television platforms; on the desktop its
// content is shown as it is. The root view puts it outermost.
Item {
    id: root

    property var onBack: null
    default property alias content: box.data

    implicitWidth: box.childrenRect.width
    implicitHeight: box.childrenRect.height

    Item {
        id: box
        anchors.fill: parent
    }
}
