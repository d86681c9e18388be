import QtQuick
import QtTest
import Dravik.Widgets
import Dravik.Account

// The gift-card box and the top-up page show their spinners while they
// run; the help entries carry the count pill and the unread dot; the more
// page lays its tiles out by the width.
Item {
    id: root
    width: 700
    height: 900

    Component { id: giftBox; ProfileGiftCardRedeem { width: 400 } }
    Component { id: topUpPage; BalanceRechargePage { anchors.fill: parent } }
    Component { id: supportCard; AccountSupportCard { width: 500 } }
    Component { id: morePage; MorePage { anchors.fill: parent } }
    Component { id: userCard; AccountUserCard { width: 500 } }

    TestCase {
        name: "AccountViews"
        when: windowShown

        function part(item, name) {
            const found = findChild(item, name)
            verify(found, name)
            return found
        }
        function init() { panelFake.reset() }

        function test_redeemShowsItsSpinnerWhileRunning() {
            const vm = accountModels.giftCard()
            const box = createTemporaryObject(giftBox, root, { vm: vm })
            verify(!part(box, "giftCardBody").visible)
            mouseClick(part(box, "giftCardHeader"))
            tryVerify(() => part(box, "giftCardBody").visible)
            const button = part(box, "giftCardRedeem")
            verify(!part(button, "buttonSpinner").visible)
            vm.code = "GIFT-1"
            waitForRendering(box)
            mouseClick(button)
            tryVerify(() => panelFake.pendingCount("redeemGiftCard") === 1)
            tryVerify(() => part(button, "buttonSpinner").visible)
            verify(!button.enabled)
            verify(panelFake.completeJsonText("redeemGiftCard", "true"))
            tryVerify(() => !part(button, "buttonSpinner").visible)
            compare(part(box, "giftCardInput").text, "")
        }

        function test_topUpShowsItsSpinnerWhileRunning() {
            const vm = accountModels.topUp()
            const page = createTemporaryObject(topUpPage, root, { vm: vm })
            verify(part(page, "topUpLoading").visible)
            verify(panelFake.completeJsonText("fetchUserInfo", '{"data": {"email": "a@b.c", "balance": 500}}'))
            verify(panelFake.completeJsonText("fetchPaymentMethods", '[{"id": 4, "name": "Card", "payment": "stripe", "handling_fee_percent": "10"}]'))
            tryVerify(() => part(page, "topUpContent").visible)
            const submit = part(page, "topUpSubmit")
            verify(!submit.enabled)
            vm.amountText = "10"
            vm.selectMethod(4)
            tryVerify(() => submit.enabled)
            compare(submit.text, "Top up now ¥11.00")
            compare(part(page, "summaryValue2").text, "¥11.00")
            mouseClick(submit)
            tryVerify(() => panelFake.pendingCount("createBalanceRechargeOrder") === 1)
            tryVerify(() => part(submit, "buttonSpinner").visible)
            verify(!submit.enabled)
        }

        function test_topUpFailureShowsTheWholeRetryAndRetries() {
            const vm = accountModels.topUp()
            const page = createTemporaryObject(topUpPage, root, { vm: vm })
            verify(panelFake.completeJsonText("fetchUserInfo", '{"data": {"email": "a@b.c", "balance": 500}}'))
            verify(panelFake.fail("fetchPaymentMethods", "Payment service unavailable"))
            tryVerify(() => part(page, "topUpError").visible)
            const retry = part(page, "topUpRetry")
            verify(!part(retry, "buttonLabel").truncated)
            compare(part(retry, "buttonLabel").text, "Retry")
            mouseClick(retry)
            tryVerify(() => part(page, "topUpLoading").visible)
            tryVerify(() => panelFake.pendingCount("fetchPaymentMethods") === 1)
        }

        function test_entryRowsCarryPillAndDot() {
            panelFake.setRemoteConfigJsonText('{"OnlineTicket": 1, "exchange": 1}')
            const vm = accountModels.account()
            const card = createTemporaryObject(supportCard, root, { vm: vm })
            accountModels.setCounters(100, -1, true)
            const orders = () => part(card, "entry_orders")
            const tickets = () => part(card, "entry_tickets")
            tryVerify(() => part(orders(), "countPill").visible)
            compare(part(orders(), "countPillText").text, "99+")
            verify(part(tickets(), "unreadDot").visible)
            verify(!part(tickets(), "countPill").visible)
            accountModels.setCounters(0, 3, true)
            tryVerify(() => !part(orders(), "countPill").visible)
            compare(part(tickets(), "countPillText").text, "3")
            verify(!part(tickets(), "unreadDot").visible)
            verify(part(card, "gift_card_manager"))
        }

        // WCAG contrast of a text colour drawn over an opaque background.
        function contrast(ink, background) {
            const channel = c => c <= 0.04045 ? c / 12.92 : Math.pow((c + 0.055) / 1.055, 2.4)
            const over = (top, bottom) => top * ink.a + bottom * (1 - ink.a)
            const lum = (r, g, b) => 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b)
            const li = lum(over(ink.r, background.r), over(ink.g, background.g), over(ink.b, background.b))
            const lb = lum(background.r, background.g, background.b)
            return (Math.max(li, lb) + 0.05) / (Math.min(li, lb) + 0.05)
        }

        // The count pill's number and the usage percentage read at 4.5:1
        // against what is behind them, in both themes and at every level.
        function test_countersAndPercentagesAreReadable_data() {
            const rows = []
            for (const theme of ["light", "dark"])
                for (const used of [10, 80, 93, 100])
                    rows.push({ tag: theme + " " + used + "%", dark: theme === "dark", used: used })
            return rows
        }
        function test_countersAndPercentagesAreReadable(data) {
            accountModels.setDark(data.dark)
            try {
                const gb = 1073741824
                panelFake.setUserInfoJsonText(JSON.stringify({ email: "jane@example.com", balance: 0 }))
                panelFake.setSubscribeInfoJsonText(JSON.stringify({
                    plan: { id: 3, name: "Pro" }, expired_at: Math.floor(Date.now() / 1000) + 30 * 86400,
                    u: data.used * gb, d: 0, transfer_enable: 100 * gb }))
                const vm = accountModels.account()
                vm.start()
                const card = createTemporaryObject(userCard, root, { vm: vm })
                const percent = part(card, "accountPercent")
                tryCompare(percent, "text", data.used + "%")
                // Beside the bar, on the card's own colour.
                const track = part(card, "accountUsageTrack")
                const trackEnd = track.mapToItem(card, track.width, 0).x
                verify(percent.mapToItem(card, 0, 0).x >= trackEnd, "the label clears the bar")
                verify(contrast(percent.color, card.color) >= 4.5, "percent " + contrast(percent.color, card.color))
                const traffic = part(card, "accountTraffic")
                verify(contrast(traffic.color, card.color) >= 4.5, "traffic " + contrast(traffic.color, card.color))

                panelFake.setRemoteConfigJsonText('{"OnlineTicket": 1}')
                const support = createTemporaryObject(supportCard, root, { vm: vm })
                accountModels.setCounters(1, 0, false)
                const orders = part(support, "entry_orders")
                tryVerify(() => part(orders, "countPill").visible)
                const pillText = part(orders, "countPillText")
                compare(pillText.text, "1")
                verify(contrast(pillText.color, part(orders, "countPill").color) >= 4.5,
                       "pill " + contrast(pillText.color, part(orders, "countPill").color))
                if (shotDir.length > 0) {
                    support.y = card.height + 8
                    waitForRendering(support)
                    grabImage(root).save(shotDir + "/usage-" + (data.dark ? "dark" : "light") + "-" + data.used + ".png")
                }
            } finally {
                accountModels.setDark(false)
            }
        }

        // The header's plan chip sits under the e-mail line, never over it,
        // and neither runs under the expiry date, in a long language and in
        // English at the card widths of the 500, 700 and 1000 wide windows
        // (the page is 16 in on each side under 720; the rail takes 88 at 700).
        function test_planChipClearsTheEmailLine_data() {
            const rows = []
            for (const language of ["ru", "en"])
                for (const w of [[500, 468], [700, 580], [1000, 720]])
                    rows.push({ tag: language + " " + w[0], language: language, width: w[1] })
            return rows
        }
        function test_planChipClearsTheEmailLine(data) {
            accountModels.setLanguage(data.language)
            try {
                panelFake.setUserInfoJsonText(JSON.stringify({ email: "konstantin.alexandrovich.petrov@example-mail.com", balance: 0 }))
                panelFake.setSubscribeInfoJsonText(JSON.stringify({
                    plan: { id: 3, name: "Премиум безлимитный годовой тариф для всей семьи" },
                    expired_at: Math.floor(Date.now() / 1000) + 30 * 86400, u: 0, d: 0, transfer_enable: 100 * 1073741824 }))
                const vm = accountModels.account()
                vm.start()
                if (!vm.showFullEmail)
                    vm.toggleEmail()
                const card = createTemporaryObject(userCard, root, { vm: vm, width: data.width })
                const email = part(card, "accountEmail")
                const chip = part(card, "accountPlanChip")
                const name = part(card, "accountPlanName")
                tryVerify(() => name.text.length > 0 && email.text.indexOf("@") > 0)
                waitForRendering(card)
                const box = (item) => { const p = item.mapToItem(card, 0, 0); return { x: p.x, y: p.y, w: item.width, h: item.height } }
                const meets = (a, b) => a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h
                const e = box(email), c = box(chip), x = box(part(card, "accountExpiry").parent.parent)
                verify(!meets(e, c), "the chip " + JSON.stringify(c) + " over the e-mail " + JSON.stringify(e))
                verify(c.y >= e.y + e.h, "the chip below the e-mail line")
                verify(e.w > 40 && c.w > 40, "both shown: e-mail " + e.w + ", chip " + c.w)
                // The name stays inside its chip (cut there), both clear of the expiry date.
                verify(name.x >= 0 && name.x + name.width <= chip.width, "name inside the chip")
                verify(e.x + e.w <= x.x && c.x + c.w <= x.x, "clear of the expiry date")
                if (shotDir.length > 0)
                    grabImage(card).save(shotDir + "/header-" + data.language + "-" + data.width + ".png")
            } finally {
                accountModels.setLanguage("en")
            }
        }

        function test_tileGridFollowsTheWidth() {
            panelFake.setRemoteConfigJsonText('{"More": "links.example"}')
            const vm = accountModels.more()
            const page = createTemporaryObject(morePage, root, { vm: vm })
            verify(part(page, "moreLoading").visible)
            const links = []
            for (let i = 0; i < 9; ++i)
                links.push({ text: "Link " + i, icon: "", link: "https://example.com/" + i, needConnected: true })
            verify(panelFake.completeJsonText("fetchMoreLinkConfig", JSON.stringify({ groups: [{ name: "Apps", list: links }] })))
            tryVerify(() => part(page, "moreContent").visible)
            const grid = part(page, "moreTiles")
            // 700 wide less 16 on each side: 668, five tiles a row.
            compare(grid.columns, 5)
            root.width = 1300
            tryCompare(grid, "columns", 8)
            root.width = 700
        }

        function test_bannersAboveTheGroupsAreTheCarousel() {
            panelFake.setRemoteConfigJsonText(JSON.stringify({
                More: "links.example",
                Carousel: [{ Carouselimages: "https://img.example/1.png", Carouseladdress: "https://example.com/1" },
                           { Carouselimages: "", Carouseladdress: "https://example.com/none" },
                           { Carouselimages: "https://img.example/2.png", Carouseladdress: "https://example.com/2" }] }))
            const vm = accountModels.more()
            const page = createTemporaryObject(morePage, root, { vm: vm })
            verify(panelFake.completeJsonText("fetchMoreLinkConfig", JSON.stringify({ groups: [{ name: "Apps",
                list: [{ text: "Site", icon: "", link: "https://example.com", needConnected: true }] }] })))
            tryVerify(() => part(page, "moreContent").visible)
            const carousel = part(page, "moreBanners")
            verify(carousel.visible)
            // The banners without an image are left out; two give the dots.
            compare(carousel.model.count, 2)
            verify(part(carousel, "carouselDots").visible)
            const group = part(page, "moreGroup")
            verify(group.y >= carousel.y + carousel.height + 20)
            verify(!part(page, "moreHint").visible)
        }
    }
}
