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
    function openErrorDetail() {
        const layout = (root.mobile ? mobileLayout : desktopLayout).item
        if (layout)
            layout.openErrorDetail()
    }
    function openLanguageMenu() { toolbar.openLanguageMenu() }
    function openThemeMenu() { toolbar.openThemeMenu() }

    AuthPageBackground {
        anchors.fill: parent
        mobile: root.mobile

        // Each layout is made the first time it is shown and then kept, so
        // switching back and forth stays live; a start shows only one of
        // them and makes only that one. What is typed lives in the model.
        KeptLoader {
            id: desktopLayout
            objectName: "desktopLayout"
            visible: !root.mobile
            wanted: !root.mobile
            anchors.fill: parent
            sourceComponent: Component {
                Row {
                    objectName: "desktopLayoutBody"
                    function openErrorDetail() { desktopBanner.openDetail() }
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
                                // Read and made with the first error to show,
                                // then kept: a start without one never reads it.
                                KeptLoader {
                                    id: desktopBanner
                                    wanted: root.vm.errorText !== ""
                                    visible: root.vm.errorText !== ""
                                    width: parent.width
                                    function openDetail() {
                                        if (item)
                                            item.openDetail()
                                    }
                                    Component.onCompleted: setSource("AuthFormErrorBanner.qml",
                                                                     { objectName: "errorBanner", configDetails: true })
                                }
                                Binding {
                                    target: desktopBanner.item
                                    when: desktopBanner.item !== null
                                    property: "message"
                                    value: root.vm.errorText
                                }
                                Binding {
                                    target: desktopBanner.item
                                    when: desktopBanner.item !== null
                                    property: "icon"
                                    value: root.vm.errorIcon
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
            }
        }

        KeptLoader {
            id: mobileLayout
            objectName: "mobileLayout"
            visible: root.mobile
            wanted: root.mobile
            anchors.fill: parent
            // Its own file: read only when it is first shown.
            Component.onCompleted: setSource("LoginMobileLayout.qml", { vm: root.vm, objectName: "mobileLayoutBody" })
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
