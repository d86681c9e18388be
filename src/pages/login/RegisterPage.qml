import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Login

// The route "/register", pushed over the sign-in page: a spinner while the
// panel's configuration loads, then two panes on the desktop or the card
// body on mobile, switched live; the back button at the top left in both.
Item {
    id: root
    objectName: "registerPage"

    // The navigator's layout, read again whenever the page's width changes.
    property bool mobile: (width, Overlays.isMobileView(root))
    property RegisterViewModel vm: RegisterViewModel {}

    function close() { Overlays.safeNestedPop(root, undefined) }

    Component.onCompleted: vm.start()
    Component.onDestruction: vm.dispose()
    Connections {
        target: root.vm
        // A refused attempt forgot the token: the inline check starts over.
        function onStateChanged() {
            if (root.hadToken && !root.vm.hasHumanToken) {
                const form = (root.mobile ? mobileForm : desktopForm).item
                if (form)
                    form.reloadHumanCheck()
            }
            root.hadToken = root.vm.hasHumanToken
        }
    }
    property bool hadToken: false

    AuthPageBackground {
        anchors.fill: parent
        mobile: root.mobile

        Column {
            objectName: "registerLoading"
            visible: root.vm.configLoading
            anchors.centerIn: parent
            spacing: 16
            CommonBusyIndicator {
                anchors.horizontalCenter: parent.horizontalCenter
                running: parent.visible
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: L10n.loadingConfig
                font: Theme.bodyMedium
                // Over the background picture on the desktop.
                color: root.mobile ? Theme.colors.onSurface : AuthKit.white()
            }
        }

        Row {
            objectName: "registerDesktopLayout"
            visible: !root.mobile && !root.vm.configLoading
            anchors.fill: parent
            Rectangle {
                width: parent.width * 0.4
                height: parent.height
                color: AuthKit.black(Theme.dark ? 0.6 : 0.4)
                StaticInfoPanel {
                    anchors.centerIn: parent
                    icon: "person_add"
                    title: L10n.createAccount
                }
            }
            Rectangle {
                width: parent.width * 0.6
                height: parent.height
                color: Theme.colors.surface
                Flickable {
                    id: desktopScroll
                    anchors.fill: parent
                    contentHeight: Math.max(height, desktopColumn.implicitHeight + 96)
                    clip: true
                    ScrollBar.vertical: CommonScrollBar {}
                    Column {
                        id: desktopColumn
                        width: Math.min(420, desktopScroll.width - 48)
                        x: (desktopScroll.width - width) / 2
                        y: Math.max(48, (desktopScroll.height - implicitHeight) / 2)
                        Text {
                            width: parent.width
                            text: L10n.createAccount
                            font.pixelSize: 28 * Theme.textScale
                            font.bold: true
                            color: Theme.colors.primary
                            wrapMode: Text.Wrap
                        }
                        Item { width: 1; height: 6 }
                        Text {
                            width: parent.width
                            text: L10n.joinUs
                            font: Theme.bodyMedium
                            color: Theme.colors.onSurfaceVariant
                            wrapMode: Text.Wrap
                        }
                        Item { width: 1; height: 14 }
                        AuthFormErrorBanner {
                            objectName: "registerErrorBanner"
                            visible: root.vm.errorText !== ""
                            width: parent.width
                            message: root.vm.errorText
                        }
                        Item { visible: root.vm.errorText !== ""; width: 1; height: 12 }
                        // One form at a time: each holds its own web check.
                        Loader {
                            id: desktopForm
                            width: parent.width
                            active: !root.mobile
                            sourceComponent: RegisterForm {
                                vm: root.vm
                                desktop: true
                                onBack: root.close()
                            }
                        }
                    }
                }
            }
        }

        AuthMobilePageBody {
            objectName: "registerMobileLayout"
            visible: root.mobile && !root.vm.configLoading
            anchors.fill: parent
            icon: "person_add"
            showBrand: false
            title: L10n.createAccount
            subtitle: L10n.joinUs
            topSpacing: 68
            Column {
                width: parent.width
                AuthFormErrorBanner {
                    objectName: "registerMobileErrorBanner"
                    visible: root.vm.errorText !== ""
                    width: parent.width
                    message: root.vm.errorText
                }
                Item { visible: root.vm.errorText !== ""; width: 1; height: 12 }
                Loader {
                    id: mobileForm
                    width: parent.width
                    active: root.mobile
                    sourceComponent: RegisterForm {
                        vm: root.vm
                        desktop: false
                        onBack: root.close()
                    }
                }
            }
        }

        AuthBackButton {
            objectName: "registerBackButton"
            // In both layouts, drawn in the mobile style on mobile.
            desktop: !root.mobile
            onBack: root.close()
        }
    }
}
