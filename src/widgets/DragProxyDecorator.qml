import QtQuick

// The lifted copy of a row dragged in a reorderable list: it grows to 102 %
// with the lift (progress 0 … 1, ease-in-out) and marks its rows as drag
// proxies (square, without tap or divider).
Item {
    id: root

    property real progress: 0
    readonly property bool dragProxyDecorator: true
    default property alias content: box.data

    implicitWidth: box.childrenRect.width
    implicitHeight: box.childrenRect.height

    Item {
        id: box
        anchors.fill: parent
        transformOrigin: Item.Center
        scale: 1 + 0.02 * (root.progress < 0.5 ? 2 * root.progress * root.progress
                                          : 1 - Math.pow(-2 * root.progress + 2, 2) / 2)
    }
}
