import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Login

// The route "/reset_password", pushed over the sign-in page: two panes on
// the desktop, the card body on mobile, switched live; the back button at
// the top left on the desktop.
Item {
    id: root
    objectName: "resetPasswordPage"

    // The navigator's layout, read again whenever the page's width changes.
    property bool mobile: (width, Overlays.isMobileView(root))
    property ResetPasswordViewModel vm: ResetPasswordViewModel {}

    function close() { Overlays.safeNestedPop(root, undefined) }

    Component.onCompleted: vm.start()
    Component.onDestruction: vm.dispose()
    Connections {
        target: root.vm
        function onCloseRequested() { root.close() }
    }

    AuthPageBackground {
        anchors.fill: parent
        mobile: root.mobile

        Row {
            objectName: "resetDesktopLayout"
            visible: !root.mobile
            anchors.fill: parent
            Rectangle {
                width: parent.width * 0.4
                height: parent.height
                color: AuthKit.black(Theme.dark ? 0.6 : 0.4)
                StaticInfoPanel {
                    anchors.centerIn: parent
                    icon: "lock_reset"
                    title: L10n.retrievePassword
                }
            }
            Flickable {
                id: desktopScroll
                width: parent.width * 0.6
                height: parent.height
                contentHeight: Math.max(height, desktopCard.height + 96)
                clip: true
                ScrollBar.vertical: CommonScrollBar {}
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
                        Text {
                            width: parent.width
                            text: L10n.retrievePassword
                            font.pixelSize: 26 * Theme.textScale
                            font.bold: true
                            color: Theme.colors.onSurface
                            wrapMode: Text.Wrap
                        }
                        Item { width: 1; height: 6 }
                        Text {
                            width: parent.width
                            text: L10n.resetPasswordDesc
                            font: Theme.bodyMedium
                            color: Theme.colors.onSurfaceVariant
                            wrapMode: Text.Wrap
                        }
                        Item { width: 1; height: 24 }
                        AuthFormErrorBanner {
                            objectName: "resetErrorBanner"
                            visible: root.vm.errorText !== ""
                            width: parent.width
                            message: root.vm.errorText
                        }
                        Item { visible: root.vm.errorText !== ""; width: 1; height: 16 }
                        ResetPasswordForm {
                            width: parent.width
                            vm: root.vm
                            desktop: true
                            onBack: root.close()
                        }
                    }
                }
            }
        }

        AuthMobilePageBody {
            objectName: "resetMobileLayout"
            visible: root.mobile
            anchors.fill: parent
            icon: "lock_reset"
            showBrand: false
            title: L10n.retrievePassword
            subtitle: L10n.resetPasswordDesc
            topSpacing: 68
            Column {
                width: parent.width
                AuthFormErrorBanner {
                    objectName: "resetMobileErrorBanner"
                    visible: root.vm.errorText !== ""
                    width: parent.width
                    message: root.vm.errorText
                }
                Item { visible: root.vm.errorText !== ""; width: 1; height: 16 }
                ResetPasswordForm {
                    width: parent.width
                    vm: root.vm
                    desktop: false
                    onBack: root.close()
                }
            }
        }

        AuthBackButton {
            objectName: "resetBackButton"
            visible: !root.mobile
            x: 16
            y: 16
            desktop: true
            onBack: root.close()
        }
    }
}
