import QtQuick
import Dravik.Widgets
import Dravik.Manager
import Dravik.Pages

// The route "/home": the pages of the navigation in a pager that jumps to
// the current page, with the side bar in the wide layouts or the floating
// tab bar in the mobile one, the loading overlay, and the back action.
FocusScope {
    id: root

    objectName: "homePage"
    focus: true

    AppSidebarContainer {
        anchors.fill: parent
        visible: !Shell.viewSizeEmpty

        Rectangle {
            id: canvas
            anchors.fill: parent
            color: Theme.colors.surface

            Item {
                id: pager
                objectName: "pager"
                anchors.fill: parent
                Repeater {
                    model: Home.pages
                    delegate: NavigationPage {
                        anchors.fill: parent
                        objectName: "page_" + label
                        active: label === Home.currentLabel
                        mobile: Shell.mobile
                        bottomInset: Shell.mobile ? 70 : 0
                    }
                }
            }

            // The floating tab bar of the mobile layout, read by address and
            // made the first time that layout shows (kept after), so a start
            // in the wide layouts reads none of its types.
            Loader {
                id: tabBar
                objectName: "tabBar"
                visible: Shell.mobile
                active: Shell.mobile || status === Loader.Ready
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                source: "qrc:/qt/qml/Dravik/Manager/IosLiquidTabBar.qml"
                onLoaded: item.backdrop = pager
            }
            Connections {
                target: tabBar.item
                function onTapped(index, label) { Shell.toPage(label) }
            }

            // Made (and its file read) only while the subscription loader works.
            Loader {
                anchors.fill: parent
                active: Home.loading
                source: "LoadingOverlay.qml"
            }
        }
    }

    // The back key reaches the home page through the root navigator (its
    // backUnhandled, once no dialog, sheet or pushed page took it); the
    // mouse's back button comes here.
    TapHandler {
        acceptedButtons: Theme.backButton
        onTapped: Home.back(Shell.mobile)
    }
}
