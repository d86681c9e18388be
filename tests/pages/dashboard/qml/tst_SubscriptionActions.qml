import QtQuick
import QtTest
import Dravik.Widgets
import Dravik.Dashboard

// The subscription card's action section over the hand-settled panel: one
// button across the width, two side by side from 360 and stacked below,
// three always stacked, the renew press fetching the plan, and the
// next-period button's progress while a start runs.
Item {
    id: root
    width: 800
    height: 500

    Component {
        id: cardComponent
        UserSubscriptionCard { width: 560 }
    }

    TestCase {
        name: "SubscriptionActions"
        when: windowShown

        readonly property int day: 24 * 3600
        function nowSec() { return Math.floor(Date.now() / 1000) }
        function part(item, name) {
            const found = findChild(item, name)
            verify(found, name)
            return found
        }
        // A card over a record (days ahead, traffic used of 1000, next period allowed).
        function cardWith(daysAhead, used, allowNewPeriod, width) {
            panelFake.setSubscribeInfoJsonText(JSON.stringify({
                plan: { id: 3, name: "Pro" }, expired_at: nowSec() + daysAhead * day + 600,
                u: 0, d: used, transfer_enable: 1000, allow_new_period: allowNewPeriod ? 1 : 0 }))
            const card = createTemporaryObject(cardComponent, root, { width: width })
            verify(panelFake.completeVoid("refreshPanelDataSilently"))
            tryVerify(() => part(card, "subscriptionContent").visible)
            return card
        }
        function shown(card) {
            return ["renewOrBuyButton", "resetTrafficButton", "advanceNextPeriodButton"].filter(n => part(card, n).visible)
        }

        function init() { panelFake.reset() }

        function test_oneButtonSpansTheWidth() {
            const card = cardWith(3, 100, false, 560)
            compare(shown(card), ["renewOrBuyButton"])
            const renew = part(card, "renewOrBuyButton")
            verify(!part(card, "actionFrame").visible)
            compare(renew.width, 560)
            verify(findChild(renew, "actionLabel").text.indexOf("3") >= 0)
            verify(renew.emphasize)
        }

        function test_twoSideBySideFrom360() {
            const card = cardWith(3, 950, false, 360)
            compare(shown(card), ["renewOrBuyButton", "resetTrafficButton"])
            verify(part(card, "actionFrame").visible)
            const renew = part(card, "renewOrBuyButton")
            const reset = part(card, "resetTrafficButton")
            compare(renew.y, reset.y)
            verify(renew.compact)
            card.width = 359
            tryVerify(() => reset.y > renew.y)
            compare(renew.width, reset.width)
            verify(!renew.compact)
        }

        function test_threeAlwaysStackedAndRenewFetchesThePlan() {
            const card = cardWith(3, 950, true, 1000)
            compare(shown(card), ["renewOrBuyButton", "resetTrafficButton", "advanceNextPeriodButton"])
            const renew = part(card, "renewOrBuyButton")
            const reset = part(card, "resetTrafficButton")
            const next = part(card, "advanceNextPeriodButton")
            verify(renew.y < reset.y && reset.y < next.y)
            waitForRendering(card)
            mouseClick(renew)
            tryVerify(() => panelFake.pendingCount("fetchPlanDetail") === 1)
            compare(panelFake.args("fetchPlanDetail")[0], 3)

            // While a start runs: no action, the spinner in place of the icon.
            verify(next.enabled)
            // (reduced motion here: the still ring stands for the spinner)
            // (made only while a step runs)
            const idleRing = findChild(next, "actionStillSpinner")
            verify(!idleRing || !idleRing.visible)
            card.cardState.advancing = true
            tryVerify(() => !next.enabled)
            verify(findChild(next, "actionStillSpinner").visible)
            verify(!findChild(next, "actionSpinner").visible)
        }

        function test_nothingWhenFarAndTrafficFine() {
            const card = cardWith(30, 100, true, 560)
            compare(shown(card), [])
            compare(part(card, "subscriptionActions").implicitHeight, 0)
        }
    }
}
