import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dravik.Widgets
import Dravik.Login

// The sign-in form: e-mail, password, the captcha row when the panel asks
// for it, the main button and the two links.
Column {
    id: root

    required property LoginViewModel vm
    property bool desktop: true

    spacing: 16

    AuthFormField {
        id: emailField
        objectName: "emailField"
        width: parent.width
        label: L10n.email
        hint: L10n.pleaseInputYourEmail
        inputMethodHints: AuthKit.emailInputHints
        autofocus: root.desktop
        text: root.vm.email
        error: root.vm.emailError
        onEdited: (value) => root.vm.email = value
        onSubmitted: passwordField.field.forceActiveFocus()
    }
    AuthPasswordField {
        id: passwordField
        objectName: "passwordField"
        width: parent.width
        text: root.vm.password
        error: root.vm.passwordError
        onEdited: (value) => root.vm.password = value
        onSubmitted: root.vm.needsImageCaptcha && captchaRow.item ? captchaRow.item.focusCode() : root.vm.login()
    }
    // The captcha row, made the first time the panel asks for a captcha
    // and then kept.
    KeptLoader {
        id: captchaRow
        objectName: "captchaRow"
        visible: root.vm.needsImageCaptcha
        wanted: root.vm.needsImageCaptcha
        width: parent.width
        sourceComponent: Component {
            Row {
                function focusCode() { captchaField.field.forceActiveFocus() }
                spacing: 12
                AuthFormField {
                    id: captchaField
                    objectName: "captchaField"
                    width: parent.width - tile.width - parent.spacing
                    label: L10n.authCaptcha
                    hint: L10n.authCaptchaHint
                    text: root.vm.captchaCode
                    error: root.vm.captchaError
                    onEdited: (value) => root.vm.captchaCode = value
                    onSubmitted: root.vm.login()
                }
                AuthCaptchaImageTile {
                    id: tile
                    objectName: "captchaTile"
                    y: captchaField.field.y + (captchaField.field.height - height) / 2
                    imageBytes: root.vm.captchaImage
                    onTapped: root.vm.loadCaptcha()
                }
            }
        }
    }
    Button {
        id: mainButton
        objectName: "loginButton"
        width: parent.width
        height: 48
        enabled: root.vm.mainButton === "login"
        onClicked: root.vm.login()
        background: Rectangle {
            radius: 12
            color: mainButton.enabled ? (mainButton.down ? Theme.alpha(Theme.colors.primary, 0.85) : Theme.colors.primary)
                                      : Theme.alpha(Theme.colors.primary, 0.45)
        }
        contentItem: Item {
            Row {
                anchors.centerIn: parent
                spacing: 8
                CommonBusyIndicator {
                    visible: root.vm.mainButton !== "login"
                    running: visible
                    width: 22
                    height: 22
                    anchors.verticalCenter: parent.verticalCenter
                }
                SvgIcon {
                    visible: root.vm.mainButton === "login"
                    width: 20
                    height: 20
                    anchors.verticalCenter: parent.verticalCenter
                    source: AuthKit.icon("login")
                    color: Theme.colors.onPrimary
                }
                Text {
                    objectName: "loginButtonText"
                    visible: text !== ""
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.vm.mainButton === "configLoading" ? L10n.loadingConfig
                        : root.vm.mainButton === "login" ? L10n.login : ""
                    font: Theme.labelLarge
                    color: Theme.colors.onPrimary
                }
            }
        }
    }
    RowLayout {
        width: parent.width
        LoginLink {
            objectName: "registerLink"
            iconName: "person_add"
            text: L10n.registerAccount
            onClicked: root.vm.navigateToRegister()
        }
        Item { Layout.fillWidth: true }
        LoginLink {
            objectName: "forgotLink"
            iconName: "help"
            text: L10n.forgotPassword
            onClicked: root.vm.navigateToResetPassword()
        }
    }
}
