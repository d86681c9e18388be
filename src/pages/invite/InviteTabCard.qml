import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Dravik.Widgets
import Dravik.Invite

// Two tabs, 44 high, over a swipeable view 380 high: the invite codes and
// the commission records. The records load when their tab is first chosen.
Rectangle {
    id: root
    objectName: "inviteTabCard"
    required property InviteVM vm
    // The page the QR dialog and row actions act for.
    property Item page
    implicitHeight: tabs.height + 380
    radius: 12
    color: Theme.colors.surfaceContainerLow
    border.width: 1
    border.color: Theme.colors.outlineVariant

    TabBar {
        id: tabs
        objectName: "inviteTabs"
        width: parent.width
        height: 44
        currentIndex: root.vm.currentTab
        background: Item {}
        onCurrentIndexChanged: root.vm.selectTab(currentIndex)
        Repeater {
            model: [{ text: L10n.inviteCodeList, icon: "code", name: "codesTab" },
                    { text: L10n.commissionRecords, icon: "receipt", name: "commissionsTab" }]
            TabButton {
                id: tab
                required property var modelData
                required property int index
                objectName: tab.modelData.name
                height: 44
                contentItem: RowLayout {
                    spacing: 6
                    Item { Layout.fillWidth: true }
                    SvgIcon {
                        Layout.preferredWidth: 18
                        Layout.preferredHeight: 18
                        source: "qrc:/qt/qml/Dravik/Invite/icons/" + tab.modelData.icon + ".svg"
                        color: tab.checked ? Theme.colors.primary : Theme.colors.onSurfaceVariant
                    }
                    Label {
                        text: tab.modelData.text
                        elide: Text.ElideRight
                        Layout.maximumWidth: tab.availableWidth - 30
                        font: Theme.labelLarge
                        color: tab.checked ? Theme.colors.primary : Theme.colors.onSurfaceVariant
                    }
                    Item { Layout.fillWidth: true }
                }
            }
        }
    }
    Rectangle { anchors.top: tabs.bottom; width: parent.width; height: 1; color: Theme.colors.outlineVariant }
    SwipeView {
        id: swipe
        objectName: "inviteTabView"
        anchors.top: tabs.bottom
        anchors.topMargin: 1
        width: parent.width
        height: 379
        clip: true
        currentIndex: root.vm.currentTab
        // A swipe that settles on a tab chooses it.
        onCurrentIndexChanged: root.vm.selectTab(currentIndex)
        // No slide with reduced motion.
        Component.onCompleted: swipe.contentItem.highlightMoveDuration = Theme.duration(250)
        InviteCodeList { vm: root.vm; page: root.page }
        CommissionList { vm: root.vm }
    }
}
