import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Login

// A text link with an icon below the sign-in form.
ToolButton {
    id: root

    property string iconName: ""

    flat: true
    contentItem: Row {
        spacing: 6
        SvgIcon {
            width: 18
            height: 18
            anchors.verticalCenter: parent.verticalCenter
            source: AuthKit.icon(root.iconName)
            color: Theme.colors.primary
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: root.text
            font: Theme.labelLarge
            color: Theme.colors.primary
        }
    }
}
