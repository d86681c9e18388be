import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Dravik.Widgets

// The white cover over a chat while it loads: a progress ring and, when
// given, a line of text under it.
Rectangle {
    id: root

    property string text: ""

    objectName: "chatLoadingCover"
    color: "white"
    Material.theme: Material.Light
    Column {
        anchors.centerIn: parent
        width: parent.width - 32
        spacing: 16
        CommonBusyIndicator {
            anchors.horizontalCenter: parent.horizontalCenter
            running: root.visible && Window.window !== null && Window.window.visible
        }
        Text {
            width: parent.width
            visible: root.text !== ""
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: root.text
            font: Theme.bodyMedium
            color: Qt.rgba(0, 0, 0, 0.6)
        }
    }
}
