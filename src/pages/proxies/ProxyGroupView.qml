import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Proxies

// One group's proxies as a grid of cards, 10 apart.
GridView {
    id: root

    property ProxyGroupModel group: null
    property int columns: 2
    property ProxiesTabModel tabModel: null
    property int groupIndex: 0
    signal proxySelected()

    property real cellHeightOfCards: 76
    readonly property string groupName: group ? group.groupName : ""
    objectName: "groupGrid_" + groupName
    clip: true
    leftMargin: 10
    rightMargin: 0
    cellWidth: Math.floor((width - 10) / Math.max(1, columns))
    cellHeight: cellHeightOfCards + 10
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: CommonScrollBar {}
    model: group

    // The position survives rebuilds: kept per profile and group.
    property bool restored: false
    onContentHeightChanged: {
        if (!restored && tabModel && contentHeight > height) {
            restored = true
            contentY = Math.min(tabModel.savedOffset(groupName), Math.max(0, contentHeight - height))
        }
    }
    onMovementEnded: if (tabModel) tabModel.saveOffset(groupName, contentY)

    function scrollToSelected() {
        const jump = function() {
            if (!root.tabModel)
                return
            const target = root.tabModel.scrollTarget(root.groupIndex, root.cellHeightOfCards, Math.max(0, root.contentHeight - root.height))
            if (target >= 0)
                root.contentY = target
        }
        jump()
        Qt.callLater(jump)
    }

    delegate: Item {
        id: cell
        required property string proxyName
        required property string proxyType
        width: root.cellWidth
        height: root.cellHeight
        ProxyCard {
            width: parent.width - 10
            height: root.cellHeightOfCards
            groupName: root.groupName
            proxyName: cell.proxyName
            proxyType: cell.proxyType
            groupType: root.group ? root.group.groupType : 0
            testUrl: root.group ? root.group.testUrl : ""
            onProxySelected: root.proxySelected()
        }
    }
}
