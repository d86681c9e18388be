import QtQuick
import Dravik.Widgets
import Dravik.Login

// The sign-in page's mobile layout: the card body with the brand, the error
// banner and the form. Its own file, so a start in the desktop layout never
// reads it.
AuthMobilePageBody {
    id: root

    required property LoginViewModel vm

    function openErrorDetail() { banner.openDetail() }

    showBrand: true
    brandSubtitle: L10n.joinUs
    title: L10n.login
    subtitle: L10n.welcomeBackPleaseLoginYourAccount
    topSpacing: 68
    Column {
        width: parent.width
        spacing: 0
        AuthFormErrorBanner {
            id: banner
            objectName: "mobileErrorBanner"
            visible: root.vm.errorText !== ""
            width: parent.width
            message: root.vm.errorText
            icon: root.vm.errorIcon
            configDetails: true
        }
        Item { visible: root.vm.errorText !== ""; width: 1; height: 16 }
        LoginForm {
            width: parent.width
            vm: root.vm
            desktop: false
        }
    }
}
