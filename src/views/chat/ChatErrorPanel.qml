import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Dravik.Widgets

// A chat that failed: an error icon, the message and, while one is left,
// the retry button.
Rectangle {
    id: root

    property string text: ""
    property string buttonText: ""
    property bool showIcon: true
    property bool showButton: true
    signal retry()

    objectName: "chatErrorPanel"
    // The chats stand on white in either theme.
    color: "white"
    Material.theme: Material.Light
    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 32, 420)
        spacing: 16
        Image {
            visible: root.showIcon
            anchors.horizontalCenter: parent.horizontalCenter
            width: 48; height: 48
            sourceSize: Qt.size(48, 48)
            source: "qrc:/qt/qml/Dravik/Chat/icons/error.svg"
        }
        Text {
            objectName: "chatErrorText"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: root.text
            font: Theme.bodyLarge
            color: "#BA1A1A"
        }
        Button {
            objectName: "chatRetryButton"
            visible: root.showButton
            // Fixed colours: the panel is white whatever the theme.
            Material.theme: Material.Light
            Material.foreground: "#1D1B20"
            Material.background: "#E3E6EE"
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.buttonText
            icon.source: "qrc:/qt/qml/Dravik/Chat/icons/refresh.svg"
            onClicked: root.retry()
        }
    }
}
