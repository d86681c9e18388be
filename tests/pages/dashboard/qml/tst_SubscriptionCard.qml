import QtQuick
import QtTest
import Dravik.Widgets
import Dravik.Dashboard

// The subscription card's three views over the hand-settled panel
// ("panelFake"): loading, the failure view with Retry, and the content.
Item {
    id: root
    width: 600
    height: 400

    Component {
        id: cardComponent
        UserSubscriptionCard { width: 560 }
    }

    TestCase {
        name: "SubscriptionCard"
        when: windowShown

        function makeCard() {
            const card = createTemporaryObject(cardComponent, root)
            verify(card)
            return card
        }
        function part(card, name) {
            const item = findChild(card, name)
            verify(item, name)
            return item
        }
        function tileValue(card, tile) {
            return findChild(part(card, tile), "tileValue").text
        }

        function init() {
            panelFake.reset()
        }

        function test_loadingThenContent() {
            const card = makeCard()
            verify(part(card, "subscriptionLoading").visible)
            verify(!part(card, "subscriptionContent").visible)
            compare(panelFake.pendingCount("refreshPanelDataSilently"), 1)
            const day = 24 * 3600
            panelFake.setSubscribeInfoJsonText(JSON.stringify({
                plan: { id: 3, name: "Pro" }, expired_at: Math.floor(Date.now() / 1000) + 40 * day + 600,
                u: 0, d: 375809638, transfer_enable: 1073741824, reset_day: 9 }))
            verify(panelFake.completeVoid("refreshPanelDataSilently"))
            tryVerify(() => part(card, "subscriptionContent").visible)
            verify(!part(card, "subscriptionLoading").visible)
            verify(!part(card, "subscriptionError").visible)
            compare(tileValue(card, "trafficTile"), "0.35 GB / 1.00 GB")
            compare(part(card, "percentText").text, "35%")
            verify(part(card, "resetLine").visible)
            compare(part(card, "usageBar").ratio, 375809638 / 1073741824)
            tryVerify(() => panelFake.callCount("syncSubscriptionStatus") >= 1)
        }

        function test_failureViewAndRetry() {
            const card = makeCard()
            verify(panelFake.fail("refreshPanelDataSilently", "Exception: 服务器错误"))
            tryVerify(() => part(card, "subscriptionError").visible)
            verify(!part(card, "subscriptionContent").visible)
            verify(!part(card, "subscriptionLoading").visible)
            const retry = part(card, "retryButton")
            compare(retry.text, L10n.retry)
            mouseClick(retry)
            tryVerify(() => part(card, "subscriptionLoading").visible)
            compare(panelFake.pendingCount("refreshPanelDataSilently"), 1)
            compare(panelFake.callCount("refreshPanelDataSilently"), 2)
        }

        function test_withoutASessionTheContentShowsAtOnce() {
            panelFake.setSessionToken(false)
            const card = makeCard()
            verify(part(card, "subscriptionContent").visible)
            compare(tileValue(card, "expiryTile"), L10n.noExpired)
            compare(tileValue(card, "trafficTile"), "0.00 GB / 0.00 GB")
            compare(part(card, "percentText").text, "0%")
            verify(!part(card, "resetLine").visible)
            compare(panelFake.calls().length, 0)
        }

        function test_aLostSessionShowsNoErrorView() {
            const card = makeCard()
            verify(panelFake.fail("refreshPanelDataSilently", L10n.loginStatusExpired))
            tryVerify(() => panelFake.callCount("navigateToLoginAfterSessionExpired") === 1)
            wait(20)
            verify(!part(card, "subscriptionError").visible)
        }
    }
}
