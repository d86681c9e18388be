import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dravik.Widgets

// The checkout dialog's header band: a primary gradient, a round badge with
// the mode's icon and the centred title.
Rectangle {
    id: root
    property bool qrMode: false
    property string title: ""

    implicitHeight: column.implicitHeight + 40
    // Rounded like the dialog at the top, square at the bottom.
    radius: 20
    gradient: band
    Gradient {
        id: band
        orientation: Gradient.Horizontal
        GradientStop { position: 0; color: Qt.tint(Theme.colors.surfaceContainerHigh, Qt.alpha(Theme.colors.primary, 0.8)) }
        GradientStop { position: 1; color: Theme.colors.primary }
    }
    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 20
        gradient: band
    }

    ColumnLayout {
        id: column
        anchors.centerIn: parent
        width: parent.width - 48
        spacing: 12
        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 64
            implicitHeight: 64
            radius: 32
            color: Qt.alpha(Theme.colors.onPrimary, 0.2)
            SvgIcon {
                anchors.centerIn: parent
                width: root.qrMode ? 32 : 28
                height: width
                source: root.qrMode ? "qrc:/qt/qml/Dravik/Store/icons/qr_code.svg" : "qrc:/qt/qml/Dravik/Store/icons/payment_card.svg"
                color: Theme.colors.onPrimary
            }
        }
        Label {
            objectName: "dialogTitle"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: root.title
            font.pixelSize: Theme.titleLarge.pixelSize
            font.bold: true
            color: Theme.colors.onPrimary
        }
    }
}
