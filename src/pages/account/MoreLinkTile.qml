import QtQuick
import QtQuick.Controls
import Dravik.Widgets

// One link of the more page: its image (or a link symbol) in a rounded
// square over its caption of at most two lines.
Item {
    id: root
    property string text: ""
    property string icon: ""
    signal activated()

    implicitHeight: column.height + 20

    Column {
        id: column
        x: 4
        y: 10
        width: parent.width - 8
        spacing: 7
        Rectangle {
            id: square
            anchors.horizontalCenter: parent.horizontalCenter
            width: 58; height: 58
            radius: 16
            color: Theme.dark ? Theme.colors.surfaceContainerHigh : Theme.colors.surfaceBright
            border.width: 1
            border.color: Theme.alpha(Theme.colors.outlineVariant, 0.4)
            clip: true
            Rectangle {
                objectName: "tileGradient"
                anchors.fill: parent
                radius: parent.radius
                visible: root.icon.length === 0
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: Theme.colors.primary }
                    GradientStop { position: 1; color: Qt.lighter(Theme.colors.primary, 1.4) }
                }
            }
            Rectangle {
                anchors.fill: parent
                radius: parent.radius
                visible: root.icon.length > 0 && image.status === Image.Error
                color: Theme.alpha(Theme.colors.primary, 0.12)
            }
            CommonBusyIndicator {
                anchors.centerIn: parent
                width: 18; height: 18
                visible: image.status === Image.Loading
                running: visible
            }
            SvgIcon {
                anchors.centerIn: parent
                width: 26; height: 26
                visible: root.icon.length === 0 || image.status === Image.Error
                source: "qrc:/qt/qml/Dravik/Account/icons/link.svg"
                color: root.icon.length === 0 ? Theme.colors.onPrimary : Theme.colors.primary
            }
            Image {
                id: image
                objectName: "tileImage"
                anchors.fill: parent
                source: root.icon
                sourceSize.width: 116
                sourceSize.height: 116
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
                cache: true
                opacity: status === Image.Ready ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: Theme.duration(image.status === Image.Ready ? 180 : 80) } }
            }
            // The picture's corners: the page's colour outside the rounded
            // square (an image is not clipped to a radius), then the outline.
            Rectangle {
                anchors.fill: parent
                anchors.margins: -8
                radius: square.radius + 8
                color: "transparent"
                border.width: 8
                border.color: Theme.colors.surface
                visible: image.status === Image.Ready
            }
            Rectangle {
                anchors.fill: parent
                radius: square.radius
                color: "transparent"
                border.width: 1
                border.color: square.border.color
            }
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            text: root.text
            font: Theme.bodySmall
            color: Theme.colors.onSurface
        }
    }
    TvInkTarget {
        objectName: "tileTap"
        anchors.fill: parent
        radius: 12
        onTapped: root.activated()
    }
}
