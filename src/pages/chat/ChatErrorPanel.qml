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
            id: retryButton
            objectName: "chatRetryButton"
            visible: root.showButton
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.buttonText
            onClicked: root.retry()
            leftPadding: 20
            rightPadding: 24
            // Fixed colours: the panel is white whatever the theme. A plain
            // filled shape, drawn by every scene graph backend.
            background: Rectangle {
                implicitHeight: 40
                radius: 20
                color: retryButton.down ? "#C9CDD8" : "#E3E6EE"
            }
            contentItem: Row {
                spacing: 8
                SvgIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 18; height: 18
                    source: "qrc:/qt/qml/Dravik/Chat/icons/refresh.svg"
                    color: "#1D1B20"
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: retryButton.text
                    font: Theme.labelLarge
                    color: "#1D1B20"
                }
            }
        }
    }
}
