import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Login

// The route "/login": two panes on the desktop, the card body on mobile,
// switched live; the toolbar at the top left and the configuration status
// at the top right.
Item {
    id: root
    objectName: "loginPage"

    property bool mobile: false
    property LoginViewModel vm: LoginViewModel {}

    Component.onCompleted: vm.start()
    Component.onDestruction: vm.dispose()

    // The banner's detail dialog and the toolbar's menus, as their buttons
    // open them.
    function openErrorDetail() { (root.mobile ? mobileBanner : desktopBanner).openDetail() }
    function openLanguageMenu() { toolbar.openLanguageMenu() }
    function openThemeMenu() { toolbar.openThemeMenu() }

    AuthPageBackground {
        anchors.fill: parent
        mobile: root.mobile

        Row {
            objectName: "desktopLayout"
            visible: !root.mobile
            anchors.fill: parent
            Rectangle {
                width: parent.width * 0.4
                height: parent.height
                color: AuthKit.black(Theme.dark ? 0.6 : 0.4)
                StaticInfoPanel {
                    anchors.centerIn: parent
                    icon: "shield"
                    title: "Dravik"
                }
            }
            Flickable {
                id: desktopScroll
                width: parent.width * 0.6
                height: parent.height
                contentHeight: Math.max(height, desktopCard.height + 96)
                clip: true
                ScrollBar.vertical: ScrollBar {}
                Rectangle {
                    id: desktopCard
                    width: Math.min(420, desktopScroll.width - 48)
                    height: desktopColumn.implicitHeight + 56
                    x: (desktopScroll.width - width) / 2
                    y: Math.max(72, (desktopScroll.height - height) / 2)
                    radius: 20
                    color: Theme.alpha(Theme.colors.surface, 0.94)
                    Column {
                        id: desktopColumn
                        x: 28
                        y: 28
                        width: parent.width - 56
                        spacing: 0
                        Text {
                            width: parent.width
                            text: L10n.login
                            font.pixelSize: 26 * Theme.textScale
                            font.bold: true
                            color: Theme.colors.onSurface
                            wrapMode: Text.Wrap
                        }
                        Item { width: 1; height: 6 }
                        Text {
                            width: parent.width
                            text: L10n.welcomeBackPleaseLoginYourAccount
                            font: Theme.bodyMedium
                            color: Theme.colors.onSurfaceVariant
                            wrapMode: Text.Wrap
                        }
                        Item { width: 1; height: 24 }
                        AuthFormErrorBanner {
                            id: desktopBanner
                            objectName: "errorBanner"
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
                            desktop: true
                        }
                    }
                }
            }
        }

        AuthMobilePageBody {
            objectName: "mobileLayout"
            visible: root.mobile
            anchors.fill: parent
            showBrand: true
            brandSubtitle: L10n.joinUs
            title: L10n.login
            subtitle: L10n.welcomeBackPleaseLoginYourAccount
            topSpacing: 68
            Column {
                width: parent.width
                spacing: 0
                AuthFormErrorBanner {
                    id: mobileBanner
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

        LoginPageToolbar {
            id: toolbar
            objectName: "loginToolbar"
            x: 16
            y: 16
            desktop: !root.mobile
        }
        LoginConfigStatus {
            objectName: "configStatus"
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: 16
            vm: root.vm
            maxWidth: root.width - toolbar.width - 48
        }
    }
}
