import QtQuick
import QtQuick.Controls
import Dravik.Widgets

// The card's delay: a spinner while the test runs, a bolt before the first
// test, else the delay in its colour ("Timeout" for no answer). A tap tests
// again (not while pending).
Rectangle {
    id: root

    property int kind: 1 // 0 pending, 1 untested, 2 value
    property string text: ""
    property color textColor: "transparent"
    property color fill: "transparent"
    property color borderColor: "transparent"
    signal tapped()

    objectName: "delayChip"
    radius: 8
    implicitHeight: 22
    implicitWidth: kind === 2 ? label.implicitWidth + 14 : 30
    color: kind === 2 ? fill : Theme.alpha(Theme.colors.surfaceContainerHighest, 0.7)
    border.width: kind === 2 ? 1 : 0
    border.color: root.borderColor

    CommonBusyIndicator {
        objectName: "delaySpinner"
        visible: root.kind === 0
        running: visible
        anchors.centerIn: parent
        width: 14
        height: 14
    }
    Image {
        objectName: "delayBolt"
        visible: root.kind === 1
        anchors.centerIn: parent
        source: "qrc:/qt/qml/Dravik/Proxies/icons/bolt.svg"
        sourceSize: Qt.size(16, 16)
    }
    Text {
        id: label
        objectName: "delayText"
        visible: root.kind === 2
        anchors.centerIn: parent
        text: root.text
        color: root.textColor
        font.pixelSize: 11
        font.weight: Font.DemiBold
        lineHeight: 1.1
    }
    MouseArea {
        anchors.fill: parent
        enabled: root.kind !== 0
        cursorShape: Qt.PointingHandCursor
        onClicked: root.tapped()
    }
}
