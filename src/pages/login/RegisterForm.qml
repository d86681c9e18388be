import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Login

// The registration form as the panel's configuration asks for it: e-mail
// (the suffix menu with allowed domains, else the full address), password,
// invite code, the image captcha row, an inline web check, the e-mail code
// row, the button and the way back to sign-in.
Column {
    id: root

    required property RegisterViewModel vm
    property bool desktop: true
    signal back()

    readonly property real gap: desktop ? 16 : 14
    spacing: gap

    // The inline check starts over (its token was used or refused).
    function reloadHumanCheck() {
        turnstile.reload()
        recaptcha.reload()
    }

    Loader {
        id: emailLoader
        width: parent.width
        sourceComponent: root.vm.allowedSuffixes.length > 0 ? whitelistEmail : fullEmail
    }
    Component {
        id: whitelistEmail
        AuthWhitelistEmailField {
            objectName: "registerEmailField"
            suffixes: root.vm.allowedSuffixes
            initialSuffix: root.vm.firstSuffix
            label: L10n.email
            hint: L10n.emailInput
            autofocus: root.desktop
            text: root.vm.email
            error: root.vm.emailError
            // The field keeps only the name before "@" while the user types.
            onTextChanged: root.vm.email = text
            onSelectedSuffixChanged: root.vm.selectedSuffix = selectedSuffix
            Component.onCompleted: root.vm.selectedSuffix = selectedSuffix
            onSubmitted: passwordField.field.forceActiveFocus()
        }
    }
    Component {
        id: fullEmail
        AuthFormField {
            objectName: "registerEmailField"
            label: L10n.email
            hint: L10n.pleaseInputFullEmail
            inputMethodHints: Qt.ImhEmailCharactersOnly
            autofocus: root.desktop
            text: root.vm.email
            error: root.vm.emailError
            onEdited: (value) => root.vm.email = value
            onSubmitted: passwordField.field.forceActiveFocus()
        }
    }
    AuthPasswordField {
        id: passwordField
        objectName: "registerPasswordField"
        width: parent.width
        text: root.vm.password
        error: root.vm.passwordError
        onEdited: (value) => root.vm.password = value
        onSubmitted: inviteField.field.forceActiveFocus()
    }
    AuthFormField {
        id: inviteField
        objectName: "registerInviteField"
        width: parent.width
        label: root.vm.inviteCodeRequired ? L10n.inviteCodeInputRequired : L10n.inviteCodeInput
        hint: root.vm.inviteCodeRequired ? L10n.inviteCodeInputRequiredDesc : L10n.inviteCodeInputDesc
        text: root.vm.inviteCode
        error: root.vm.inviteCodeError
        onEdited: (value) => root.vm.inviteCode = value
        onSubmitted: root.vm.needsImageCaptcha ? captchaField.field.forceActiveFocus()
                                               : root.vm.emailVerificationRequired ? codeRow.field.field.forceActiveFocus()
                                                                                   : root.vm.submit()
    }
    Row {
        objectName: "registerCaptchaRow"
        visible: root.vm.needsImageCaptcha
        width: parent.width
        spacing: 8
        AuthFormField {
            id: captchaField
            objectName: "registerCaptchaField"
            width: parent.width - tile.width - parent.spacing
            label: L10n.registerCaptcha
            hint: L10n.registerCaptchaHint
            text: root.vm.captchaCode
            error: root.vm.captchaError
            onEdited: (value) => root.vm.captchaCode = value
            onSubmitted: root.vm.emailVerificationRequired ? codeRow.field.field.forceActiveFocus() : root.vm.submit()
        }
        AuthCaptchaImageTile {
            id: tile
            objectName: "registerCaptchaTile"
            y: captchaField.field.y + (captchaField.field.height - height) / 2
            imageBytes: root.vm.captchaImage
            loading: root.vm.captchaLoading
            onTapped: root.vm.loadCaptcha()
        }
    }
    Column {
        objectName: "registerHumanCheck"
        visible: root.vm.turnstileEnabled || root.vm.recaptchaV2Enabled
        width: parent.width
        spacing: 6
        Text {
            visible: root.desktop
            text: L10n.securityVerification
            font.pixelSize: 13 * Theme.textScale
            font.weight: Font.Medium
            color: Theme.alpha(Theme.colors.onSurface, 0.75)
        }
        PpanelTurnstileInline {
            id: turnstile
            objectName: "registerTurnstile"
            width: parent.width
            siteKey: root.vm.turnstileEnabled ? root.vm.siteKey : ""
            onTokenReceived: (token) => root.vm.setHumanToken(token)
        }
        PanelRecaptchaV2Inline {
            id: recaptcha
            objectName: "registerRecaptchaV2"
            width: parent.width
            siteKey: root.vm.recaptchaV2Enabled ? root.vm.siteKey : ""
            onTokenReceived: (token) => root.vm.setHumanToken(token)
        }
    }
    AuthVerificationCodeField {
        id: codeRow
        objectName: "registerCodeRow"
        visible: root.vm.emailVerificationRequired
        width: parent.width
        countdown: root.vm.countdown
        sending: root.vm.sendingCode
        text: root.vm.emailCode
        error: root.vm.emailCodeError
        onEdited: (value) => root.vm.emailCode = value
        onSubmitted: root.vm.submit()
        onSendClicked: root.vm.sendEmailVerificationCode()
    }
    Button {
        id: mainButton
        objectName: "registerButton"
        width: parent.width
        height: 52
        enabled: !root.vm.registering
        onClicked: root.vm.submit()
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
                    visible: root.vm.registering
                    running: visible
                    width: 22
                    height: 22
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    visible: !root.vm.registering
                    anchors.verticalCenter: parent.verticalCenter
                    text: L10n.register_
                    font: Theme.labelLarge
                    color: Theme.colors.onPrimary
                }
                SvgIcon {
                    visible: !root.vm.registering
                    width: 20
                    height: 20
                    anchors.verticalCenter: parent.verticalCenter
                    source: AuthKit.icon("person_add")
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
            text: L10n.alreadyHaveAccount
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
