import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Store

// The store page of the home navigation: the plan catalogue under a filter
// bar (All, Periodic, One-time) whose highlight follows the paged view, the
// loading, error and empty views, the app-bar refresh and the order list.
Item {
    id: root
    objectName: "plansFragment"

    property bool active: true
    property string label: ""
    property real bottomInset: 0
    // Tests hand in a model over a fake panel.
    property PlansVM vm: ownVm
    readonly property real pagePosition: pager.width > 0 ? Math.max(0, Math.min(2, pager.contentX / pager.width)) : 0

    PlansVM { id: ownVm }
    Component.onCompleted: root.vm.start()
    Component.onDestruction: if (root.vm === ownVm) ownVm.detach()

    function switchFilter(index) {
        const target = root.vm.filterSwitchTarget(root.pagePosition, index, pager.width)
        if (target >= 0)
            pager.currentIndex = target
    }

    CommonScaffold {
        id: scaffold
        anchors.fill: parent
        title: L10n.plans
        pageActive: root.active
        actions: [
            ToolButton {
                objectName: "ordersAction"
                icon.source: "qrc:/qt/qml/Dravik/Store/icons/receipt.svg"
                icon.color: Theme.colors.onSurfaceVariant
                ToolTip.visible: hovered
                ToolTip.text: L10n.orders
                onClicked: root.vm.openOrders(root)
            },
            ToolButton {
                objectName: "refreshAction"
                enabled: !root.vm.refreshing
                icon.source: root.vm.refreshing ? "" : "qrc:/qt/qml/Dravik/Store/icons/refresh.svg"
                icon.color: Theme.colors.onSurfaceVariant
                ToolTip.visible: hovered
                ToolTip.text: L10n.refresh
                onClicked: root.vm.refresh()
                CommonBusyIndicator { anchors.centerIn: parent; width: 24; height: 24; visible: root.vm.refreshing; running: visible }
            }
        ]

        Item {
            anchors.fill: parent

            CommonBusyIndicator {
                objectName: "plansLoading"
                anchors.centerIn: parent
                visible: root.vm.view === PlansVM.Loading
                running: visible
            }

            Column {
                objectName: "plansError"
                anchors.centerIn: parent
                width: parent.width - 48
                spacing: 16
                visible: root.vm.view === PlansVM.Error
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: root.vm.errorText
                    font: Theme.bodyLarge
                    color: Theme.colors.error
                }
                StoreFilledButton {
                    objectName: "plansRetry"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: L10n.retry
                    onClicked: root.vm.reload()
                }
            }

            PlanEmptyView {
                objectName: "plansEmpty"
                anchors.centerIn: parent
                width: Math.min(parent.width - 48, 420)
                visible: root.vm.view === PlansVM.Empty
            }

            Item {
                id: planView
                objectName: "planView"
                anchors.fill: parent
                visible: root.vm.view === PlansVM.Content

                Item {
                    id: filterStrip
                    width: parent.width
                    height: 58
                    PlanFilterBar {
                        objectName: "planFilterBar"
                        y: 10
                        width: planView.width > 600 ? Math.min(400, planView.width - 32) : planView.width - 32
                        anchors.horizontalCenter: parent.horizontalCenter
                        height: 44
                        position: root.pagePosition
                        onTabTapped: function(index) { root.switchFilter(index) }
                    }
                }

                ListView {
                    id: pager
                    objectName: "planPager"
                    anchors.top: filterStrip.bottom
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: root.bottomInset
                    orientation: ListView.Horizontal
                    snapMode: ListView.SnapOneItem
                    highlightRangeMode: ListView.StrictlyEnforceRange
                    boundsBehavior: Flickable.StopAtBounds
                    clip: true
                    model: 3
                    cacheBuffer: width * 3
                    highlightMoveDuration: Theme.reducedMotion ? 0 : 280
                    onWidthChanged: positionViewAtIndex(currentIndex, ListView.Beginning)
                    delegate: PlanPage {
                        required property int index
                        width: pager.width
                        height: pager.height
                        vm: root.vm
                        filterIndex: index
                        cards: root.vm.pages[index] || []
                        onBuy: function(planId, periodType, periodMonths, card) { root.vm.buy(planId, periodType, periodMonths, card) }
                    }
                }
            }
        }
    }
}
