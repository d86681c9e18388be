import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Store

// One filter's page: the empty view, one column (cards taller than the
// maximum drawn bounded at exactly that height) or two columns of equal
// rows. Pulling down past the top reloads the catalogue.
Item {
    id: root
    required property PlansVM vm
    required property var cards
    required property int filterIndex
    signal buy(int planId, string periodType, int periodMonths, Item card)

    // Recomputed for every new card list, not only for a new size.
    readonly property var layout: { root.cards; return vm.layoutFor(filterIndex, width, height) }
    readonly property int columns: layout.columns
    readonly property real maxCardHeight: layout.maxCardHeight
    readonly property real rowHeight: layout.rowHeight
    readonly property Flickable flickable: columns === 1 ? list : grid

    function pulled(flick) {
        if (flick.contentY - flick.originY < -64)
            root.vm.reload()
    }

    Flickable {
        objectName: "emptyPage"
        anchors.fill: parent
        visible: root.cards.length === 0
        contentHeight: height + 1
        onDragEnded: root.pulled(this)
        PlanEmptyView {
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 420)
        }
    }

    ListView {
        id: list
        objectName: "planList"
        anchors.fill: parent
        visible: root.cards.length > 0 && root.columns === 1
        model: visible ? root.cards : []
        spacing: 12
        topMargin: 8
        bottomMargin: 24
        clip: true
        cacheBuffer: 400
        onDragEnded: root.pulled(this)
        ScrollBar.vertical: CommonScrollBar {}
        delegate: PlanCard {
            required property var modelData
            x: 16
            width: list.width - 32
            vm: root.vm
            card: modelData
            bounded: root.vm.cardBounded(root.columns, modelData.estimate, root.maxCardHeight)
            height: bounded ? root.maxCardHeight : implicitHeight
            onBuy: function(periodType, periodMonths) { root.buy(modelData.planId, periodType, periodMonths, root) }
        }
    }

    GridView {
        id: grid
        objectName: "planGrid"
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 4
        visible: root.cards.length > 0 && root.columns === 2
        model: visible ? root.cards : []
        topMargin: 8
        bottomMargin: 24
        cellWidth: width / 2
        cellHeight: root.rowHeight + 12
        clip: true
        onDragEnded: root.pulled(this)
        ScrollBar.vertical: CommonScrollBar {}
        delegate: Item {
            id: cell
            required property var modelData
            width: grid.cellWidth
            height: grid.cellHeight
            PlanCard {
                width: cell.width - 12
                height: root.rowHeight
                vm: root.vm
                card: cell.modelData
                bounded: root.vm.cardBounded(root.columns, cell.modelData.estimate, root.maxCardHeight)
                onBuy: function(periodType, periodMonths) { root.buy(cell.modelData.planId, periodType, periodMonths, root) }
            }
        }
    }
}
