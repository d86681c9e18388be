import QtQuick
import QtQuick.Controls
import Dravik.Widgets

// A filled button of the account pages: an optional icon before the text,
// the primary colours unless given others, a spinner while busy.
Button {
    id: root
    property string iconSource: ""
    property color fill: Theme.colors.primary
    property color ink: Theme.colors.onPrimary
    property bool busy: false
    property real radius: 20
    property bool outlined: false

    leftPadding: 20
    rightPadding: 20
    implicitHeight: 44
    contentItem: Item {
        // From the label's own width, so a narrow button elides it.
        implicitWidth: label.implicitWidth + (root.busy ? 28 : root.iconSource.length > 0 ? 26 : 0)
        implicitHeight: 24
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 8
            CommonBusyIndicator {
                objectName: "buttonSpinner"
                visible: root.busy
                running: visible
                width: 20; height: 20
                anchors.verticalCenter: parent.verticalCenter
            }
            SvgIcon {
                visible: !root.busy && root.iconSource.length > 0
                width: 18; height: 18
                anchors.verticalCenter: parent.verticalCenter
                source: root.iconSource
                color: label.color
            }
            Text {
                id: label
                objectName: "buttonLabel"
                anchors.verticalCenter: parent.verticalCenter
                text: root.text
                font: Theme.labelLarge
                elide: Text.ElideRight
                // Less exactly what the implicit width adds, so a button at its
                // own width shows the whole text.
                width: Math.max(0, Math.min(implicitWidth, root.availableWidth - (root.busy ? 28 : root.iconSource.length > 0 ? 26 : 0)))
                color: !root.enabled ? Theme.alpha(Theme.colors.onSurface, 0.38) : root.ink
            }
        }
    }
    background: Rectangle {
        radius: root.radius
        color: root.outlined ? (root.down ? Theme.alpha(root.fill, 0.8) : root.fill)
                             : !root.enabled ? Theme.alpha(Theme.colors.onSurface, 0.12)
                             : root.down ? Qt.darker(root.fill, 1.1) : root.fill
        border.width: root.outlined ? 1 : 0
        border.color: Theme.alpha(root.ink, 0.5)
    }
}
