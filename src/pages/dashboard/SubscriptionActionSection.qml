import QtQuick
import Dravik.Widgets
import Dravik.Dashboard

// The top row of the subscription card: renew or buy, reset traffic and
// start the next period early, in that order. One button spans the width;
// two share a framed row from a width of 360 and stack below it; three
// always stack. Nothing shows (no height) when no button applies.
Item {
    id: root
    objectName: "subscriptionActions"

    required property UserSubscriptionCardState cardState
    property SubscriptionActionsState actions: SubscriptionActionsState { card: root.cardState }
    // The card's action colours for the emphasized renew button.
    property color actionBg: cardState.statusIsError ? Theme.colors.errorContainer : Theme.colors.primaryContainer
    property color actionFg: cardState.statusIsError ? Theme.colors.onErrorContainer : Theme.colors.onPrimaryContainer

    readonly property int count: actions.count
    readonly property bool framed: count >= 2
    // count in the binding: it re-reads the rule when the buttons change.
    readonly property bool stacked: count >= 0 && actions.stacked(width)

    implicitHeight: count === 0 ? 0 : (framed ? frame.height : buttons.implicitHeight) + 6
    visible: count > 0

    Component.onDestruction: actions.detach()

    Rectangle {
        id: frame
        objectName: "actionFrame"
        visible: root.framed
        width: parent.width
        height: buttons.implicitHeight + 8
        radius: 12
        color: Theme.alpha(Theme.colors.onSurface, Theme.dark ? 0.04 : 0.025)
        border.width: 1
        border.color: Theme.alpha(Theme.colors.outlineVariant, Theme.dark ? 0.3 : 0.4)
    }

    Grid {
        id: buttons
        objectName: "actionButtons"
        x: root.framed ? 4 : 0
        y: root.framed ? 4 : 0
        readonly property real innerWidth: root.width - (root.framed ? 8 : 0)
        columns: root.stacked ? 1 : Math.max(1, root.count)
        columnSpacing: 6
        rowSpacing: 6
        readonly property real cellWidth: root.stacked ? innerWidth : (innerWidth - 6 * (root.count - 1)) / Math.max(1, root.count)
        readonly property bool compact: root.framed && !root.stacked

        SubscriptionActionButton {
            objectName: "renewOrBuyButton"
            visible: root.actions.showRenewOrBuy
            width: buttons.cellWidth
            compact: buttons.compact
            iconSource: root.actions.buy ? "qrc:/qt/qml/Dravik/Dashboard/icons/action_cart.svg"
                                   : "qrc:/qt/qml/Dravik/Dashboard/icons/action_renew.svg"
            label: root.actions.renewLabel
            emphasize: !root.actions.buy
            emphasizeBg: root.actionBg
            emphasizeFg: root.actionFg
            onClicked: root.actions.renewOrBuy(root)
        }
        SubscriptionActionButton {
            objectName: "resetTrafficButton"
            visible: root.actions.showReset
            width: buttons.cellWidth
            compact: buttons.compact
            iconSource: "qrc:/qt/qml/Dravik/Dashboard/icons/action_reset.svg"
            label: L10n.resetTraffic
            onClicked: root.actions.resetTraffic(root)
        }
        SubscriptionActionButton {
            objectName: "advanceNextPeriodButton"
            visible: root.actions.showAdvance
            width: buttons.cellWidth
            compact: buttons.compact
            iconSource: "qrc:/qt/qml/Dravik/Dashboard/icons/calendar.svg"
            label: L10n.advanceNextPeriod
            loading: root.actions.advancing
            hasAction: !root.actions.advancing
            onClicked: root.actions.advanceNextPeriod()
        }
    }
}
