import QtQuick
import Dravik.Widgets
import Dravik.Manager

// The snack bar at the foot of the window: a plain message on the inverse
// surface, at most 600 wide, fading in and out.
Item {
    id: root

    required property SnackBar snackBar

    anchors.left: parent.left
    anchors.right: parent.right
    anchors.bottom: parent.bottom
    height: bar.height + 24
    visible: opacity > 0
    opacity: root.snackBar && root.snackBar.shown ? 1 : 0
    Behavior on opacity { NumberAnimation { duration: Theme.duration(150) } }

    AppShape {
        id: bar
        objectName: "snackBar"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 12
        width: Math.min(600, root.width - 24)
        height: Math.max(48, label.implicitHeight + 28)
        radius: 4
        color: Theme.colors.inverseSurface
        Text {
            id: label
            x: 16
            width: parent.width - 32
            anchors.verticalCenter: parent.verticalCenter
            text: root.snackBar ? root.snackBar.text : ""
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font: Theme.bodyMedium
            color: Theme.colors.onInverseSurface
        }
    }
}
