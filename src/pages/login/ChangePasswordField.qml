import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Login

// A password field of the change password page: a prefix icon, hidden text
// and the eye toggle (eye-off while hidden, eye while shown). Nothing is trimmed.
AuthFormField {
    id: root

    property bool obscured: true
    property string prefixIcon: "lock"

    echoMode: obscured ? TextInput.Password : TextInput.Normal
    suffixWidth: 44
    suffix: Component {
        ToolButton {
            objectName: root.objectName + "Eye"
            flat: true
            onClicked: root.obscured = !root.obscured
            contentItem: SvgIcon {
                implicitWidth: 22
                implicitHeight: 22
                source: AuthKit.icon(root.obscured ? "visibility_off" : "visibility")
                color: Theme.colors.onSurfaceVariant
            }
        }
    }
    Component.onCompleted: field.leftPadding = 44
    SvgIcon {
        parent: root.field
        x: 12
        width: 20
        height: 20
        anchors.verticalCenter: parent.verticalCenter
        source: AuthKit.icon(root.prefixIcon)
        color: Theme.colors.onSurfaceVariant
    }
}
