import QtQuick
import QtQuick.Controls
import Dravik.Widgets

// A filled button in the primary colour (the dialogs' main action), with an
// 18-px icon before its text when one is given.
Button {
    id: root

    implicitHeight: 40
    font.capitalization: Font.MixedCase
    background: Rectangle {
        radius: height / 2
        color: root.down ? Theme.alpha(Theme.colors.primary, 0.85) : Theme.colors.primary
    }
    contentItem: Item {
        implicitWidth: row.implicitWidth + 32
        implicitHeight: row.implicitHeight
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 8
            SvgIcon {
                visible: root.icon.source.toString() !== ""
                anchors.verticalCenter: parent.verticalCenter
                width: 18; height: 18
                source: root.icon.source
                color: Theme.colors.onPrimary
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: root.text
                font: Theme.labelLarge
                color: Theme.colors.onPrimary
                elide: Text.ElideRight
            }
        }
    }
}
