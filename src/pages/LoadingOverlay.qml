import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Pages

// Laid over the pager while the subscription loader works: black at 30 %;
// tapping it hides the overlay; a card with a progress ring and the text.
Rectangle {
    id: root

    color: Qt.rgba(0, 0, 0, 0.3)

    MouseArea {
        anchors.fill: parent
        onClicked: Home.hideLoading()
    }

    Rectangle {
        anchors.centerIn: parent
        width: content.width + 48
        height: content.height + 48
        radius: 16
        color: Theme.colors.surface
        MouseArea { anchors.fill: parent }
        Column {
            id: content
            anchors.centerIn: parent
            spacing: 16
            CommonBusyIndicator {
                anchors.horizontalCenter: parent.horizontalCenter
                running: root.visible
            }
            Text {
                text: L10n.checkingSubscription
                font.pixelSize: 16
                font.bold: true
                color: Theme.colors.onSurface
            }
        }
    }
}
