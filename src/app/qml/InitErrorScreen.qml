import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// Shown in place of the application when start-up fails before the first view.
ApplicationWindow {
    id: root
    property string errorText: ""
    property string stackText: ""
    width: 720
    height: 480
    title: ""
    visible: true

    ScrollView {
        anchors.fill: parent
        anchors.margins: 24
        ColumnLayout {
            width: root.width - 48
            spacing: 12
            Label {
                objectName: "initErrorTitle"
                text: "Dravik could not start"
                font.pixelSize: 22
                font.bold: true
            }
            Label {
                objectName: "initErrorText"
                Layout.fillWidth: true
                text: root.errorText
                wrapMode: Text.Wrap
                color: "#B3261E"
            }
            TextArea {
                Layout.fillWidth: true
                visible: root.stackText.length > 0
                readOnly: true
                text: root.stackText
                font.family: "monospace"
                wrapMode: TextEdit.Wrap
            }
        }
    }
}
