import QtQuick
import QtQuick.Controls
import Dravik.Widgets

// A failed load: the error text in the error colour and, 16 below it, the
// filled retry button.
Column {
    id: root

    property string text: ""
    signal retry()

    spacing: 16
    Text {
        objectName: "errorText"
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: root.text
        font: Theme.bodyLarge
        color: Theme.colors.error
        wrapMode: Text.Wrap
    }
    TicketFilledButton {
        objectName: "retryButton"
        anchors.horizontalCenter: parent.horizontalCenter
        text: L10n.retry
        iconSource: "qrc:/qt/qml/Dravik/Tickets/icons/refresh.svg"
        onClicked: root.retry()
    }
}
