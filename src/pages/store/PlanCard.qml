import QtQuick
import QtQuick.Controls
import Dravik.Widgets
import Dravik.Store

// One plan of the catalogue: name and stock badge, the chosen period's
// price with the period chips, the description and the Buy button. The
// bounded form fills its height and scrolls the description inside.
Rectangle {
    id: root
    objectName: "planCard"
    required property PlansVM vm
    required property var card
    property bool bounded: false
    // Buy with the chosen option's period key and months.
    signal buy(string periodType, int periodMonths)

    readonly property var options: card.options
    // {index, option, buyEnabled} from the model, refreshed when it changes.
    property var choice: vm.choice(card.planId)
    readonly property int selectedIndex: choice.index
    readonly property var selected: choice.option === undefined ? null : choice.option
    readonly property color cardColor: Theme.dark ? Theme.colors.surfaceContainerLow : Theme.colors.surface

    Connections {
        target: root.vm
        function onSelectionChanged(planId) {
            if (planId === root.card.planId)
                root.choice = root.vm.choice(root.card.planId)
        }
        function onPagesChanged() { root.choice = root.vm.choice(root.card.planId) }
    }

    radius: 14
    color: cardColor
    border.width: 1
    border.color: Theme.alpha(Theme.colors.outlineVariant, 0.6)
    implicitHeight: column.implicitHeight + 30

    Column {
        id: column
        x: 16; y: 16
        width: root.width - 32
        height: root.bounded ? root.height - 30 : implicitHeight
        spacing: 0

        Item {
            width: parent.width
            height: Math.max(nameText.implicitHeight, badge.implicitHeight)
            Text {
                id: nameText
                objectName: "planName"
                width: parent.width - badge.width - 8
                text: root.card.name
                textFormat: Text.PlainText
                maximumLineCount: 2
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                font.pixelSize: 16
                font.weight: Font.Bold
                lineHeight: 1.25
                color: Theme.colors.onSurface
            }
            PlanStockBadge {
                id: badge
                anchors.right: parent.right
                state_: root.card.stockState
                text: root.card.stockText
            }
        }
        Item { width: 1; height: 14 }
        Text {
            objectName: "pricePending"
            visible: root.selected === null
            text: L10n.pricePending
            font: Theme.titleMedium
            color: Theme.colors.onSurfaceVariant
        }
        Row {
            visible: root.selected !== null
            spacing: 4
            Text {
                id: priceText
                objectName: "priceText"
                text: root.selected ? root.selected.priceText : ""
                font.pixelSize: 28
                font.weight: Font.ExtraBold
                lineHeight: 1.0
                color: Theme.colors.primary
            }
            Text {
                objectName: "priceSuffix"
                anchors.baseline: priceText.baseline
                text: root.selected ? root.selected.suffix : ""
                font.pixelSize: Theme.bodyMedium.pixelSize
                font.weight: Font.Medium
                color: Theme.colors.onSurfaceVariant
            }
        }
        Item { width: 1; height: 14; visible: root.options.length > 1 }
        PeriodChipGrid {
            visible: root.options.length > 1
            width: parent.width
            height: visible ? implicitHeight : 0
            options: root.options.length > 1 ? root.options : []
            selectedIndex: root.selectedIndex
            onChosen: function(index) { root.vm.selectOption(root.card.planId, index) }
        }
        Item { width: 1; height: 14 }
        // Description: plain in the natural form, a fading pane when bounded.
        Loader {
            id: description
            width: parent.width
            active: root.card.contentKind !== "none" || root.bounded
            height: root.bounded ? Math.max(0, column.height - y - 14 - buyButton.height) : (item ? item.implicitHeight : 0)
            sourceComponent: root.card.contentKind === "none" ? null : (root.bounded ? boundedDescription : naturalDescription)
        }
        Item { width: 1; height: 14 }
        PlanBuyButton {
            id: buyButton
            width: parent.width
            vm: root.vm
            planId: root.card.planId
            available: root.choice.buyEnabled
            onClicked: root.buy(root.selected.periodKey, root.selected.months)
        }
    }

    Component {
        id: naturalDescription
        Column {
            Item { width: 1; height: 14 }
            PlanContentPreview { width: description.width; vm: root.vm; card: root.card }
        }
    }
    Component {
        id: boundedDescription
        FadeScrollPane {
            fadeColor: root.cardColor
            Column {
                width: description.width - 8
                Item { width: 1; height: 14 }
                PlanContentPreview { width: parent.width; vm: root.vm; card: root.card }
            }
        }
    }
}
