import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Proxies

// One group's proxies as a grid of cards, 10 apart.
GridView {
    id: root

    property var group: ({})
    property int columns: 2
    property ProxiesTabModel tabModel: null
    property int groupIndex: 0
    signal proxySelected()

    property real cellHeightOfCards: 76
    objectName: "groupGrid_" + (group.name || "")
    clip: true
    leftMargin: 10
    rightMargin: 0
    cellWidth: Math.floor((width - 10) / Math.max(1, columns))
    cellHeight: cellHeightOfCards + 10
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: CommonScrollBar {}
    model: group.proxies || []

    // The position survives rebuilds: kept per profile and group.
    property bool restored: false
    onContentHeightChanged: {
        if (!restored && tabModel && contentHeight > height) {
            restored = true
            contentY = Math.min(tabModel.savedOffset(group.name || ""), Math.max(0, contentHeight - height))
        }
    }
    onMovementEnded: if (tabModel) tabModel.saveOffset(group.name || "", contentY)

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
        required property var modelData
        width: root.cellWidth
        height: root.cellHeight
        ProxyCard {
            width: parent.width - 10
            height: root.cellHeightOfCards
            groupName: root.group.name
            proxyName: modelData.name
            proxyType: modelData.type
            groupType: root.group.type
            testUrl: root.group.testUrl
            onProxySelected: root.proxySelected()
        }
    }
}
