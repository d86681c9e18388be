import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dravik.Widgets
import Dravik.Login

// The reset form: e-mail, e-mail code with its send button, new password,
// the image captcha row when the panel asks for it, the button and the way
// back to sign-in.
Column {
    id: root

    required property ResetPasswordViewModel vm
    property bool desktop: true
    signal back()

    spacing: 16

    AuthFormField {
        id: emailField
        objectName: "resetEmailField"
        width: parent.width
        label: L10n.email
        hint: L10n.pleaseInputEmail
        inputMethodHints: Qt.ImhEmailCharactersOnly
        autofocus: root.desktop
        text: root.vm.email
        error: root.vm.emailError
        onEdited: (value) => root.vm.email = value
        onSubmitted: codeRow.field.field.forceActiveFocus()
    }
    AuthVerificationCodeField {
        id: codeRow
        objectName: "resetCodeRow"
        width: parent.width
        countdown: root.vm.countdown
        sending: root.vm.sendingCode
        text: root.vm.code
        error: root.vm.codeError
        onEdited: (value) => root.vm.code = value
        onSubmitted: passwordField.field.forceActiveFocus()
        onSendClicked: root.vm.sendEmailVerificationCode()
    }
    AuthPasswordField {
        id: passwordField
        objectName: "resetPasswordField"
        width: parent.width
        label: L10n.newPassword
        hint: L10n.pleaseInputNewPassword
        text: root.vm.password
        error: root.vm.passwordError
        onEdited: (value) => root.vm.password = value
        onSubmitted: root.vm.needsImageCaptcha ? captchaField.field.forceActiveFocus() : root.vm.resetPassword()
    }
    Row {
        objectName: "resetCaptchaRow"
        visible: root.vm.needsImageCaptcha
        width: parent.width
        spacing: 12
        AuthFormField {
            id: captchaField
            objectName: "resetCaptchaField"
            width: parent.width - tile.width - parent.spacing
            label: L10n.authCaptcha
            hint: L10n.authCaptchaHint
            text: root.vm.captchaCode
            error: root.vm.captchaError
            onEdited: (value) => root.vm.captchaCode = value
            onSubmitted: root.vm.resetPassword()
        }
        AuthCaptchaImageTile {
            id: tile
            objectName: "resetCaptchaTile"
            y: captchaField.field.y + (captchaField.field.height - height) / 2
            imageBytes: root.vm.captchaImage
            loading: root.vm.captchaLoading
            onTapped: root.vm.loadCaptcha()
        }
    }
    Button {
        id: mainButton
        objectName: "resetButton"
        width: parent.width
        height: 48
        enabled: !root.vm.submitting
        onClicked: root.vm.resetPassword()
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
                    visible: root.vm.submitting
                    running: visible
                    width: 22
                    height: 22
                    anchors.verticalCenter: parent.verticalCenter
                }
                SvgIcon {
                    visible: !root.vm.submitting
                    width: 20
                    height: 20
                    anchors.verticalCenter: parent.verticalCenter
                    source: AuthKit.icon("lock_reset")
                    color: Theme.colors.onPrimary
                }
                Text {
                    visible: !root.vm.submitting
                    anchors.verticalCenter: parent.verticalCenter
                    text: L10n.resetPassword
                    font: Theme.labelLarge
                    color: Theme.colors.onPrimary
                }
            }
        }
    }
    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 4
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: L10n.rememberPassword
            font: Theme.bodyMedium
            color: Theme.colors.onSurfaceVariant
        }
        LoginLink {
            objectName: "backToLoginLink"
            iconName: "login"
            anchors.verticalCenter: parent.verticalCenter
            text: L10n.backToLogin
            onClicked: root.back()
        }
    }
}
