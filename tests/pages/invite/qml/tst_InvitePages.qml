import QtQuick
import QtTest
import Dravik.Widgets
import Dravik.Invite

// The invite page's tabs and dialogs and the traffic detail page, drawn
// over view models on the fake panel.
Item {
    id: root
    width: 450
    height: 900

    Component { id: invitePage; InviteCodePage { anchors.fill: parent } }
    Component { id: trafficPage; TrafficDetailPage { anchors.fill: parent } }

    readonly property string codesJson: '{"codes": [{"id": 1, "code": "AB12", "created_at": 1700000000}, {"id": 2, "code": "CD34", "created_at": 1700000000}], "stat": [3, 1500, 250, 20]}'
    readonly property string accountJson: '{"data": {"email": "u@dravik.test", "balance": 5000, "commission_balance": 1234}}'

    TestCase {
        name: "InvitePages"
        when: windowShown

        function init() {
            panelFake.reset()
            panelFake.setRemoteConfigJsonText('{"type": "v2board"}')
            inviteModels.clear()
        }

        function loadedPage() {
            const page = createTemporaryObject(invitePage, root, { vm: inviteModels.invite() })
            tryVerify(() => panelFake.pendingCount("fetchInviteCodes") === 1)
            verify(panelFake.completeJsonText("fetchInviteCodes", root.codesJson))
            tryVerify(() => panelFake.pendingCount("fetchUserInfo") === 1)
            verify(panelFake.completeJsonText("fetchUserInfo", root.accountJson))
            tryVerify(() => findChild(page, "inviteContent").visible)
            waitForRendering(page)
            return page
        }

        function test_loadingThenCardsAndCodes() {
            const page = createTemporaryObject(invitePage, root, { vm: inviteModels.invite() })
            tryVerify(() => findChild(page, "inviteLoading").visible)
            verify(panelFake.completeJsonText("fetchInviteCodes", root.codesJson))
            tryVerify(() => panelFake.pendingCount("fetchUserInfo") === 1)
            verify(panelFake.completeJsonText("fetchUserInfo", root.accountJson))
            tryVerify(() => findChild(page, "inviteContent").visible)
            compare(findChild(findChild(page, "commissionBalanceBox"), "valueText").text, "¥12.34")
            compare(findChild(findChild(page, "commissionRateBox"), "valueText").text, "20%")
            compare(findChild(page, "codeCountText").text, "Invite Code List (2)")
            verify(findChild(page, "createCodeButton").visible)
            tryVerify(() => findChild(page, "codeRow_AB12") !== null)
            verify(findChild(page, "withdrawButton").enabled)
        }

        function test_commissionTabLoadsWhenChosen() {
            const page = loadedPage()
            compare(panelFake.callCount("fetchCommissionDetails"), 0)
            mouseClick(findChild(page, "commissionsTab"))
            tryVerify(() => panelFake.pendingCount("fetchCommissionDetails") === 1)
            tryVerify(() => findChild(page, "commissionLoading").visible)
            verify(!findChild(page, "inviteRefresh").enabled)
            verify(panelFake.fail("fetchCommissionDetails", "Failed to get commission records: HTTP 500"))
            tryVerify(() => findChild(page, "commissionErrorView").visible)
            // The records' tab is the one shown.
            const retry = findChild(page, "commissionRetry")
            tryVerify(() => retry.mapToItem(root, 0, 0).x < root.width)
            mouseClick(retry)
            tryVerify(() => panelFake.pendingCount("fetchCommissionDetails") === 1)
            verify(panelFake.completeJsonText("fetchCommissionDetails",
                '{"data": [{"id": 1, "order_amount": 10000, "get_amount": 1000, "created_at": 1700000000}], "total": 1}'))
            tryVerify(() => findChild(page, "commissionList").visible)
            compare(findChild(page, "commissionCountText").text, "Commission Records (1)")
            // Back to the codes and again to the records: no new request.
            mouseClick(findChild(page, "codesTab"))
            mouseClick(findChild(page, "commissionsTab"))
            wait(50)
            compare(panelFake.callCount("fetchCommissionDetails"), 2)
        }

        function test_withdrawDialogCannotCloseWhileSending() {
            const page = loadedPage()
            mouseClick(findChild(page, "withdrawButton"))
            tryVerify(() => panelFake.pendingCount("fetchWithdrawConfig") === 1)
            verify(!findChild(page, "withdrawButton").enabled)
            verify(panelFake.completeJsonText("fetchWithdrawConfig", '{"withdraw_methods": [1, 2]}'))
            const dialog = page.withdrawDialog
            tryVerify(() => dialog.opened)
            waitForRendering(page)
            mouseClick(dialog.confirmButton)
            tryVerify(() => page.vm.accountError.length > 0)
            verify(panelFake.callCount("submitWithdraw") === 0)
            dialog.accountField.forceActiveFocus()
            keyClick(Qt.Key_A)
            tryVerify(() => page.vm.accountError.length === 0)
            mouseClick(dialog.confirmButton)
            tryVerify(() => panelFake.pendingCount("submitWithdraw") === 1)
            compare(panelFake.args("submitWithdraw"), ["a", "1"])
            tryVerify(() => !dialog.cancelButton.enabled)
            verify(!dialog.confirmButton.enabled)
            // A tap outside and Escape are ignored while the application runs.
            mouseClick(page, 5, 5)
            keyClick(Qt.Key_Escape)
            wait(50)
            verify(dialog.opened)
            verify(panelFake.fail("submitWithdraw", "Account required"))
            tryVerify(() => dialog.cancelButton.enabled)
            compare(inviteModels.lastMessage(), "The withdrawal application failed:Account required")
            verify(dialog.opened)
            compare(dialog.accountField.text, "a")
            mouseClick(dialog.cancelButton)
            tryVerify(() => !dialog.visible)
            tryVerify(() => findChild(page, "withdrawButton").enabled)
        }

        // Without a list of methods the account is one free text; its long
        // hint is shown whole under the field (as a placeholder it was cut),
        // and the text is what is sent.
        function test_freeTextWithdrawalShowsItsWholeHint() {
            const page = loadedPage()
            mouseClick(findChild(page, "withdrawButton"))
            tryVerify(() => panelFake.pendingCount("fetchWithdrawConfig") === 1)
            verify(panelFake.completeJsonText("fetchWithdrawConfig", '{"withdraw_methods": [], "withdraw_free_text": true}'))
            const dialog = page.withdrawDialog
            tryVerify(() => dialog.opened)
            waitForRendering(page)
            verify(!findChild(dialog, "methodBox").visible)
            const hint = findChild(dialog, "accountHint")
            verify(hint.visible)
            compare(hint.text, "Method and account, e.g. bank, name and account number")
            verify(!hint.truncated)
            verify(hint.width <= dialog.accountField.width + 1 && hint.width > 0)
            compare(dialog.accountField.placeholderText, "")
            dialog.accountField.forceActiveFocus()
            keyClick(Qt.Key_B)
            mouseClick(dialog.confirmButton)
            tryVerify(() => panelFake.pendingCount("submitWithdraw") === 1)
            compare(panelFake.args("submitWithdraw")[0], "b")
            verify(panelFake.fail("submitWithdraw", "Insufficient commission"))
            tryVerify(() => dialog.cancelButton.enabled)
            mouseClick(dialog.cancelButton)
            tryVerify(() => !dialog.visible)
        }

        function test_transferDialogSendsAndClosesOnSuccess() {
            const page = loadedPage()
            mouseClick(findChild(page, "transferButton"))
            const dialog = page.transferDialog
            tryVerify(() => dialog.opened)
            waitForRendering(page)
            dialog.amountField.text = "12.35"
            mouseClick(dialog.confirmButton)
            compare(inviteModels.lastMessage(), "Amount to transfer cannot be greater than the current commission balance")
            dialog.amountField.text = "12.34"
            mouseClick(dialog.confirmButton)
            tryVerify(() => panelFake.pendingCount("transferCommission") === 1)
            compare(panelFake.args("transferCommission"), [1234])
            tryVerify(() => !dialog.cancelButton.enabled)
            mouseClick(page, 5, 5)
            wait(50)
            verify(dialog.opened)
            verify(panelFake.completeJsonText("transferCommission", "true"))
            tryVerify(() => !dialog.visible)
            compare(inviteModels.lastMessage(), "Transfer success")
            tryVerify(() => panelFake.pendingCount("fetchInviteCodes") === 1)
        }

        function test_transferDialogClosesOnTapOutsideWhenIdle() {
            const page = loadedPage()
            mouseClick(findChild(page, "transferButton"))
            tryVerify(() => page.transferDialog.opened)
            mouseClick(page, 5, 5)
            tryVerify(() => !page.transferDialog.visible)
            verify(!page.vm.transferDialogOpen)
            tryVerify(() => findChild(page, "transferButton").enabled)
        }

        // The cards redraw with the software back end: after Transfer and
        // Cancel the window shows the button as it was before, enabled
        // (a cached layer kept it drawn busy).
        function test_transferButtonRedrawsAfterCancel() {
            const page = loadedPage()
            const button = findChild(page, "transferButton")
            const area = button.mapToItem(root, 0, 0)
            const before = grabImage(root)
            mouseClick(button)
            tryVerify(() => page.transferDialog.opened)
            waitForRendering(page)
            mouseClick(page.transferDialog.cancelButton)
            tryVerify(() => !page.transferDialog.visible)
            tryVerify(() => button.enabled)
            waitForRendering(page)
            const after = grabImage(root)
            if (shotDir.length > 0)
                after.save(shotDir + "/invite-after-cancel.png")
            let differing = 0
            for (let y = Math.floor(area.y); y < Math.floor(area.y + button.height); ++y)
                for (let x = Math.floor(area.x); x < Math.floor(area.x + button.width); ++x)
                    if (String(before.pixel(x, y)) !== String(after.pixel(x, y)))
                        ++differing
            compare(differing, 0)
        }

        function test_qrDialogSavesThroughThePicker() {
            const page = loadedPage()
            tryVerify(() => findChild(page, "codeRow_AB12") !== null)
            const row = findChild(page, "codeRow_AB12")
            mouseClick(findChild(row, "qrButton"))
            tryVerify(() => page.qrDialog.opened)
            verify(findChild(page.qrDialog.contentItem, "qrImage").visible)
            compare(page.vm.qrLink, "AB12")
            inviteModels.answerSave("")
            mouseClick(page.qrDialog.saveButton)
            tryVerify(() => !page.qrDialog.visible)
            compare(inviteModels.savedCount(), 1)
            compare(inviteModels.lastMessage(), "Save failed")
        }

        function test_trafficDetailViews() {
            const page = createTemporaryObject(trafficPage, root, { vm: inviteModels.traffic() })
            tryVerify(() => findChild(page, "trafficLoading").visible)
            verify(panelFake.fail("fetchTrafficLogs", "Exception: "))
            tryVerify(() => findChild(page, "trafficError").visible)
            mouseClick(findChild(page, "trafficRetry"))
            tryVerify(() => panelFake.pendingCount("fetchTrafficLogs") === 1)
            verify(panelFake.completeJsonText("fetchTrafficLogs", "[]"))
            tryVerify(() => findChild(page, "trafficEmpty").visible)
            mouseClick(findChild(page, "trafficRefresh"))
            tryVerify(() => findChild(page, "trafficRefreshing").visible)
            verify(!findChild(page, "trafficRefresh").visible)
            verify(panelFake.completeJsonText("fetchTrafficLogs", '[{"u": 1024, "d": 2048, "record_at": 1700000000, "server_rate": "1.5"}]'))
            tryVerify(() => findChild(page, "trafficList").visible)
            tryVerify(() => findChild(page, "rateText") !== null)
            compare(findChild(page, "rateText").text, "Magnification:1.5x")
            // The card's rounded corners show the page behind them, never black.
            const dateText = findChild(page, "dateText")
            let card = dateText
            while (card && card.radius !== 12)
                card = card.parent
            verify(card, "the traffic card")
            waitForRendering(page)
            const corner = card.mapToItem(root, 1, 1)
            const shot = grabImage(root)
            const pixel = shot.pixel(Math.round(corner.x), Math.round(corner.y))
            verify(pixel.r + pixel.g + pixel.b > 1.5, "corner " + pixel)
            if (shotDir.length > 0)
                shot.save(shotDir + "/traffic-cards.png")
        }
    }
}
