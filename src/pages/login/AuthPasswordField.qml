import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Login

// The password field: hidden text with the eye button that shows it.
AuthFormField {
    id: root

    property bool obscured: true

    label: L10n.password
    hint: L10n.pleaseInputPassword
    echoMode: obscured ? TextInput.Password : TextInput.Normal
    suffixWidth: 44
    suffix: Component {
        ToolButton {
            objectName: "passwordEye"
            flat: true
            onClicked: root.obscured = !root.obscured
            contentItem: SvgIcon {
                implicitWidth: 22
                implicitHeight: 22
                source: AuthKit.icon(root.obscured ? "visibility" : "visibility_off")
                color: Theme.colors.primary
            }
        }
    }
}
