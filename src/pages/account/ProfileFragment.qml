import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Account

// The account page of the home navigation: loading, error (Retry, Logout),
// "No message", or the user card, the help-and-support card and the logout
// card in one list that reloads when pulled down.
Item {
    id: root
    objectName: "profileFragment"

    property bool active: true
    property string label: ""
    property real bottomInset: 0
    // Tests hand in a model over a fake panel.
    property AccountVM vm: ownVm

    AccountVM { id: ownVm; mobile: (root.width, Overlays.isMobileView(root)) }
    Component.onCompleted: root.vm.start()
    Component.onDestruction: if (root.vm === ownVm) ownVm.detach()

    CommonScaffold {
        anchors.fill: parent
        title: L10n.my
        pageActive: root.active
        actions: [
            ToolButton {
                objectName: "accountRefresh"
                icon.source: "qrc:/qt/qml/Dravik/Account/icons/refresh.svg"
                icon.color: Theme.colors.onSurfaceVariant
                ToolTip.visible: hovered
                ToolTip.text: L10n.refresh
                onClicked: root.vm.refresh()
            }
        ]

        Item {
            anchors.fill: parent

            CommonBusyIndicator {
                objectName: "accountLoading"
                anchors.centerIn: parent
                visible: root.vm.view === AccountVM.Loading
                running: visible
            }

            Column {
                objectName: "accountError"
                anchors.centerIn: parent
                width: Math.min(parent.width - 48, 420)
                spacing: 16
                visible: root.vm.view === AccountVM.Error
                SvgIcon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 48; height: 48
                    opacity: 0.5
                    source: "qrc:/qt/qml/Dravik/Account/icons/cloud_off.svg"
                    color: Theme.colors.onSurfaceVariant
                }
                Text {
                    objectName: "accountErrorText"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: root.vm.errorMessage
                    font: Theme.bodyLarge
                    color: Theme.colors.error
                }
                AccountFilledButton {
                    objectName: "accountRetry"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: L10n.retry
                    iconSource: "qrc:/qt/qml/Dravik/Account/icons/refresh.svg"
                    onClicked: root.vm.refresh()
                }
                AccountFilledButton {
                    objectName: "accountErrorLogout"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: L10n.logout
                    outlined: true
                    fill: "transparent"
                    ink: Theme.colors.error
                    iconSource: "qrc:/qt/qml/Dravik/Account/icons/exit_to_app.svg"
                    onClicked: root.vm.handleAuthExpired()
                }
            }

            Text {
                objectName: "accountNoMessage"
                anchors.centerIn: parent
                visible: root.vm.view === AccountVM.NoMessage
                text: L10n.noMessage
                font: Theme.bodyLarge
                color: Theme.colors.onSurfaceVariant
            }

            Flickable {
                id: list
                objectName: "accountContent"
                anchors.fill: parent
                anchors.bottomMargin: root.bottomInset
                visible: root.vm.view === AccountVM.Content
                contentWidth: width
                contentHeight: column.height + 24
                boundsBehavior: Flickable.DragOverBounds
                clip: true
                onDragEnded: if (contentY - originY < -64) root.vm.refresh()
                ScrollBar.vertical: CommonScrollBar {}

                Column {
                    id: column
                    y: 8
                    width: Math.min(list.width - 32, 720)
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 6
                    AccountUserCard { width: parent.width; vm: root.vm }
                    AccountSupportCard { width: parent.width; vm: root.vm }
                    AccountLogoutCard { width: parent.width; onActivated: root.vm.logout() }
                }
            }
        }
    }
}
