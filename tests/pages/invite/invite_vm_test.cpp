// The invite page over the fake panel and a fake clock: the load order, the
// creation guard, the code limit, copying, the commission tab's lazy load,
// Withdraw and Transfer with their guards and dialogs, and the QR image that
// is saved (read back with zxing).
#include "l10n/l10n.h"
#include "models/remote_config.h"
#include "pages/invite/invite_vm.h"
#include "support/fake_clock.h"
#include "support/panel/fake_panel_api.h"
#include "support/panel/recording_seams.h"
#include "support/test_util.h"

#include <QDateTime>
#include <QSignalSpy>

#ifndef ZX_USE_UTF8
// Has to stand before the ZXing header, which looks at it while being included; decodedQr hands
// text() to QString::fromStdString and so needs it as a narrow string.
#define ZX_USE_UTF8 1 // text() as UTF-8
#endif
#include <ZXing/ReadBarcode.h>

#include <gtest/gtest.h>

namespace {

// Drives InviteVM one step at a time: a test presses something, lets queued work run, answers the
// waiting request by its name and lets work run again before it checks the page. The wait's
// condition is always false, so it simply lasts its 10 ms. The fixture holds the fake panel, the
// clock and the recorders for messages, clipboard and saved files, and its helpers bring a page to
// the loaded state or into the withdraw dialog. The order of answers matters, because the account
// is not requested until the codes have arrived.
void inviteSettle() { testutil::waitUntil([] { return false; }, 10); }

// Builds the answer to fetchInviteCodes with codes C1, C2 and so on. The default statistics are 3
// invites, 1500 cents in total, 250 cents pending and a rate of 20.
Json codesJson(int count, Json stat = Json::array({3, 1500, 250, 20}))
{
    Json codes = Json::array();
    for (int i = 1; i <= count; ++i)
        codes.push_back(Json{{"id", i}, {"code", "C" + std::to_string(i)}, {"created_at", 1700000000}});
    return Json{{"codes", codes}, {"stat", stat}};
}

// Both amounts are in cents. The commission is what Withdraw and Transfer work against; the
// balance is only shown.
Json accountJson(qint64 balance, qint64 commission)
{
    return Json{{"data", Json{{"email", "u@dravik.test"}, {"balance", balance}, {"commission_balance", commission}}}};
}

// zxing's reading of an image: the text of the one QR code in it, or "".
QString decodedQr(const QImage &image)
{
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    // The view does not own its pixels, so gray must live until the reading is done. The row
    // length is passed on because QImage pads its rows to four bytes, and a width that is no
    // multiple of four would otherwise read skewed.
    const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum, int(gray.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    // An unreadable image gives an empty text, so a comparison with the expected link fails
    // cleanly.
    return result.isValid() ? QString::fromStdString(result.text()) : QString();
}

// InviteVM is handed just the api; what it shows, copies or saves is read back from seams, and its
// time guards follow clock, which stands still until a test advances it.
class InvitePage : public ::testing::Test {
protected:
    FakeClock clock;
    FakePanelApi api;
    RecordingSeams seams;

    // The configuration has no invite link, so QR links are built on this panel address unless a
    // test calls setInviteLink.
    void SetUp() override
    {
        auto config = std::make_shared<RemoteConfig>();
        api.setRemoteConfig(config);
        api.setApiBaseUrl(QStringLiteral("https://panel.test/api/v1"));
    }
    // Replaces the whole configuration. It also works on a page that is already loaded, since
    // copying and opening the QR dialog look at the configuration when they are called.
    void setInviteLink(const QString &link)
    {
        auto config = std::make_shared<RemoteConfig>();
        config->inviteLink = link;
        api.setRemoteConfig(config);
    }
    // Gives a page whose first load has ended well. The codes must be answered before the account,
    // as the second request does not exist until then.
    std::unique_ptr<InviteVM> loaded(int codes = 2, qint64 commission = 1234)
    {
        auto vm = std::make_unique<InviteVM>(&api);
        vm->start();
        inviteSettle();
        api.completeJson(QStringLiteral("fetchInviteCodes"), codesJson(codes));
        inviteSettle();
        api.completeJson(QStringLiteral("fetchUserInfo"), accountJson(5000, commission));
        inviteSettle();
        // Forgets the two requests of the load, so the call counts in a test cover what the test
        // itself caused.
        api.clearCalls();
        return vm;
    }
    // Opens the withdraw dialog with these methods.
    void openWithdraw(InviteVM &vm, Json methods = Json::array({"alipay", "usdt"}))
    {
        vm.withdraw();
        inviteSettle();
        // A failed assertion leaves just this helper and not the test that called it, which is why
        // callers still check withdrawDialogOpen where it matters.
        ASSERT_TRUE(api.completeJson(QStringLiteral("fetchWithdrawConfig"), Json{{"withdraw_methods", methods}}));
        inviteSettle();
    }
};

} // namespace

TEST_F(InvitePage, LoadsCodesThenAccountAndShowsTheCards)
{
    InviteVM vm(&api);
    vm.start();
    inviteSettle();
    EXPECT_TRUE(vm.isLoading());
    EXPECT_EQ(vm.view(), InviteVM::Loading);
    // One request at a time: the account must not be asked for while the codes are pending, and
    // the page stays in loading until both are in.
    EXPECT_EQ(api.calls(), QStringList{QStringLiteral("fetchInviteCodes")});
    api.completeJson(QStringLiteral("fetchInviteCodes"), codesJson(2));
    inviteSettle();
    EXPECT_EQ(api.calls(), QStringList({QStringLiteral("fetchInviteCodes"), QStringLiteral("fetchUserInfo")}));
    EXPECT_TRUE(vm.isLoading());
    api.completeJson(QStringLiteral("fetchUserInfo"), accountJson(5000, 1234));
    inviteSettle();

    EXPECT_FALSE(vm.isLoading());
    EXPECT_TRUE(vm.hasData());
    EXPECT_EQ(vm.view(), InviteVM::Content);
    EXPECT_TRUE(vm.hasAccount());
    EXPECT_EQ(vm.balanceText(), QStringLiteral("¥50.00"));
    EXPECT_EQ(vm.commissionBalanceText(), QStringLiteral("¥12.34"));
    // The display order differs from the wire order: the panel sends count, total, pending, rate,
    // and the page shows count, rate, total, pending.
    EXPECT_EQ(vm.statTexts(), QStringList({QStringLiteral("3"), QStringLiteral("20%"), QStringLiteral("¥15.00"), QStringLiteral("¥2.50")}));
    ASSERT_EQ(vm.codeCount(), 2);
    EXPECT_EQ(vm.codes()->rows().at(0).value(QStringLiteral("code")).toString(), QStringLiteral("C1"));
    // The expected text is formatted in local time like the page's own, so the test holds in any
    // time zone.
    EXPECT_EQ(vm.codes()->rows().at(0).value(QStringLiteral("createdText")).toString(),
              QDateTime::fromSecsSinceEpoch(1700000000).toString(QStringLiteral("yyyy-MM-dd HH:mm")));
}

TEST_F(InvitePage, AFailedAccountRequestAfterTheCodesEndsInTheErrorView)
{
    InviteVM vm(&api);
    vm.start();
    inviteSettle();
    api.completeJson(QStringLiteral("fetchInviteCodes"), codesJson(1));
    inviteSettle();
    // The leading "Exception: " is cut off before the text is shown.
    api.fail(QStringLiteral("fetchUserInfo"), QStringLiteral("Exception: Failed to get user info"));
    inviteSettle();
    EXPECT_FALSE(vm.isLoading());
    EXPECT_EQ(vm.errorMessageText(), QStringLiteral("Failed to get user info"));
    // The codes arrived, but the failure is what shows.
    EXPECT_EQ(vm.view(), InviteVM::Error);

    // Retry loads again from the codes.
    vm.reload();
    // Reloading clears the old error at once, before an answer arrives, so the error view gives
    // way to loading.
    inviteSettle();
    EXPECT_TRUE(vm.isLoading());
    EXPECT_EQ(vm.errorMessageText(), QString());
    EXPECT_EQ(api.pendingCount(QStringLiteral("fetchInviteCodes")), 1);
}

// An expired session is not treated as an ordinary failure: the page asks for the sign-in page
// once, stays in loading and shows neither an error nor a message.
TEST_F(InvitePage, ALostSessionGoesToSignInAndShowsNoText)
{
    InviteVM vm(&api);
    vm.start();
    inviteSettle();
    api.fail(QStringLiteral("fetchInviteCodes"), QStringLiteral("Login status has expired, please log in again"));
    inviteSettle();
    EXPECT_EQ(api.callCount(QStringLiteral("navigateToLoginAfterSessionExpired")), 1);
    EXPECT_TRUE(vm.isLoading());
    EXPECT_EQ(vm.errorMessageText(), QString());
    EXPECT_TRUE(seams.messenger.shown.isEmpty());
}

// Ten codes is the limit, and an account already above it is handled too. Having no codes at all
// does not block creation.
TEST_F(InvitePage, CreationIsOfferedBelowTenCodes)
{
    EXPECT_TRUE(loaded(9)->canCreate());
    EXPECT_FALSE(loaded(10)->canCreate());
    EXPECT_FALSE(loaded(12)->canCreate());
    EXPECT_TRUE(loaded(0)->canCreate());
}

// The three seconds count from the accepted press. The clock stands still until the advance, so
// 2999 ms is refused and 3000 ms allowed; the refused presses do not start the time anew.
TEST_F(InvitePage, TwoCreationsWithinThreeSecondsSendOneRequest)
{
    auto vm = loaded(2);
    vm->createCode();
    inviteSettle();
    vm->createCode();
    inviteSettle();
    EXPECT_EQ(api.callCount(QStringLiteral("createInviteCode")), 1);
    EXPECT_EQ(seams.messenger.texts(), QStringList{QStringLiteral("Do not create invitation codes frequently")});
    EXPECT_TRUE(vm->isLoading());

    // A created code is not added locally: the page loads codes and account again, and the count
    // goes to 3 from that answer.
    api.completeVoid(QStringLiteral("createInviteCode"));
    inviteSettle();
    api.completeJson(QStringLiteral("fetchInviteCodes"), codesJson(3));
    inviteSettle();
    api.completeJson(QStringLiteral("fetchUserInfo"), accountJson(5000, 1234));
    inviteSettle();
    EXPECT_EQ(vm->codeCount(), 3);
    EXPECT_EQ(seams.messenger.texts().last(), QStringLiteral("Invitation code created successfully"));

    clock.advance(2999);
    vm->createCode();
    inviteSettle();
    EXPECT_EQ(api.callCount(QStringLiteral("createInviteCode")), 1);
    clock.advance(1);
    vm->createCode();
    inviteSettle();
    EXPECT_EQ(api.callCount(QStringLiteral("createInviteCode")), 2);
}

TEST_F(InvitePage, AFailedCreationShowsTheErrorViewAndNamesTheFailure)
{
    auto vm = loaded(2);
    vm->createCode();
    inviteSettle();
    api.fail(QStringLiteral("createInviteCode"), QStringLiteral("Failed to create invite code"));
    inviteSettle();
    EXPECT_FALSE(vm->isLoading());
    EXPECT_EQ(vm->errorMessageText(), QStringLiteral("Failed to create invite code"));
    // The message puts its own words before the panel's text, and here both happen to be the same.
    // The error view holds the panel's text alone.
    EXPECT_EQ(seams.messenger.texts(), QStringList{QStringLiteral("Failed to create invite code: Failed to create invite code")});
    // After a failed creation the page does not load again.
    EXPECT_EQ(api.callCount(QStringLiteral("fetchInviteCodes")), 0);
}

TEST_F(InvitePage, CopyPutsTheLinkOrTheCodeAndNeedsAConfiguration)
{
    auto vm = loaded(1);
    // No invite link is configured yet, so the bare code is copied even though a panel address is
    // known.
    vm->copyCode(QStringLiteral("AB12"));
    EXPECT_EQ(seams.clipboard.texts, QStringList{QStringLiteral("AB12")});
    EXPECT_EQ(seams.messenger.texts().last(), QStringLiteral("Invitation code copied to clipboard"));

    setInviteLink(QStringLiteral("https://shop.test/r?lang=en"));
    vm->copyCode(QStringLiteral("AB12"));
    EXPECT_EQ(seams.clipboard.texts.last(), QStringLiteral("https://shop.test/r?lang=en&code=AB12"));

    api.setRemoteConfig(nullptr);
    vm->copyCode(QStringLiteral("AB12"));
    // Still the two earlier texts: without a configuration nothing reaches the clipboard, and the
    // message gives the reason.
    EXPECT_EQ(seams.clipboard.texts.size(), 2);
    EXPECT_EQ(seams.messenger.texts().last(), QStringLiteral("Failed to copy invitation code: Cannot get config, please try again later"));
}

TEST_F(InvitePage, CommissionRecordsLoadTheFirstTimeTheirTabIsChosen)
{
    auto vm = loaded(1);
    const QString op = QStringLiteral("fetchCommissionDetails");
    // The title bar's refresh before the tab was chosen leaves the records alone.
    vm->refresh();
    inviteSettle();
    EXPECT_EQ(api.callCount(op), 0);
    // Finishes the refresh first, so the busy state checked below comes from the records alone.
    api.completeJson(QStringLiteral("fetchInviteCodes"), codesJson(1));
    inviteSettle();
    api.completeJson(QStringLiteral("fetchUserInfo"), accountJson(5000, 1234));
    inviteSettle();

    vm->selectTab(1);
    inviteSettle();
    EXPECT_EQ(api.callCount(op), 1);
    EXPECT_TRUE(vm->isLoadingCommissions());
    EXPECT_EQ(vm->commissionView(), InviteVM::Loading);
    // The refresh is locked while the records load, even though the page itself is idle.
    EXPECT_FALSE(vm->refreshEnabled());
    // get_amount becomes commissionText and order_amount becomes orderAmountText, both from cents:
    // 1000 reads "¥10.00".
    api.completeJson(op, Json{{"data", Json::array({Json{{"id", 7}, {"order_amount", 10000}, {"get_amount", 1000}, {"created_at", 1700000000}}})},
                              {"total", 1}});
    inviteSettle();
    ASSERT_EQ(vm->commissionCount(), 1);
    EXPECT_EQ(vm->commissionView(), InviteVM::Content);
    const QVariantMap row = vm->commissions()->rows().at(0);
    EXPECT_EQ(row.value(QStringLiteral("orderAmountText")).toString(), QStringLiteral("¥100.00"));
    EXPECT_EQ(row.value(QStringLiteral("commissionText")).toString(), QStringLiteral("¥10.00"));
    EXPECT_EQ(row.value(QStringLiteral("createdText")).toString(),
              QDateTime::fromSecsSinceEpoch(1700000000).toString(QStringLiteral("yyyy-MM-dd HH:mm")));

    vm->selectTab(0);
    vm->selectTab(1);
    inviteSettle();
    // Returning to the tab uses the records already held and sends no second request.
    EXPECT_EQ(api.callCount(op), 1);

    // Once loaded, the page's refresh reloads them too.
    vm->refresh();
    inviteSettle();
    EXPECT_EQ(api.callCount(op), 2);
    EXPECT_EQ(api.pendingCount(QStringLiteral("fetchInviteCodes")), 1);
}

TEST_F(InvitePage, AFailedFirstCommissionLoadIsTriedAgainOnEveryChoice)
{
    auto vm = loaded(1);
    const QString op = QStringLiteral("fetchCommissionDetails");
    vm->selectTab(1);
    inviteSettle();
    api.fail(op, QStringLiteral("Failed to get commission records: HTTP 500"));
    inviteSettle();
    EXPECT_EQ(vm->commissionErrorText(), QStringLiteral("Failed to get commission records: HTTP 500"));
    EXPECT_EQ(vm->commissionView(), InviteVM::Error);
    // A failure of the records stays inside their tab: the page keeps its content and its own
    // error text stays empty.
    EXPECT_EQ(vm->view(), InviteVM::Content);
    EXPECT_FALSE(vm->isLoading());
    EXPECT_EQ(vm->errorMessageText(), QString());

    // The page pull reloads the page only: no records were held.
    vm->pullRefresh();
    inviteSettle();
    api.completeJson(QStringLiteral("fetchInviteCodes"), codesJson(1));
    inviteSettle();
    api.completeJson(QStringLiteral("fetchUserInfo"), accountJson(5000, 1234));
    inviteSettle();
    EXPECT_FALSE(vm->pullRefreshing());
    EXPECT_EQ(api.callCount(op), 1);

    vm->selectTab(0);
    vm->selectTab(1);
    inviteSettle();
    // A failed load does not count as loaded, so choosing the tab again sends a new request and
    // clears the old error right away.
    EXPECT_EQ(api.callCount(op), 2);
    EXPECT_EQ(vm->commissionErrorText(), QString());
    api.completeJson(op, Json{{"data", Json::array()}, {"total", 0}});
    inviteSettle();
    // An empty list is a successful answer and has a view of its own, apart from the error.
    EXPECT_EQ(vm->commissionView(), InviteVM::Empty);
}

TEST_F(InvitePage, WithdrawPressesWithinTwoSecondsAreRefused)
{
    auto vm = loaded(1);
    // Counts the changes of the busy state. Two are expected for the whole round, one when the
    // press starts it and one when the dialog closes; the arrival of the methods in between adds
    // none.
    QSignalSpy busy(vm.get(), &InviteVM::busyChanged);
    openWithdraw(*vm, Json::array({1, 2}));
    EXPECT_TRUE(vm->isWithdrawing());
    ASSERT_TRUE(vm->withdrawDialogOpen());
    EXPECT_EQ(vm->withdrawMethods(), QStringList({QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_EQ(vm->dialogBalanceLine(), QStringLiteral("Current commission balance:¥12.34"));
    vm->closeWithdrawDialog();
    inviteSettle();
    EXPECT_FALSE(vm->isWithdrawing());
    EXPECT_EQ(busy.count(), 2);

    // The clock has not moved since the first press, so 1999 ms is refused, and the one more
    // millisecond below makes the two seconds full.
    clock.advance(1999);
    vm->withdraw();
    inviteSettle();
    EXPECT_EQ(api.callCount(QStringLiteral("fetchWithdrawConfig")), 1);
    ASSERT_EQ(seams.messenger.shown.size(), 1);
    EXPECT_EQ(seams.messenger.shown.last().text, QStringLiteral("Operation too frequent, please try again later"));
    // This message is shown for one second.
    EXPECT_EQ(seams.messenger.shown.last().durationMs, 1000);

    clock.advance(1);
    openWithdraw(*vm, Json::array({1, 2}));
    EXPECT_TRUE(vm->withdrawDialogOpen());
    EXPECT_EQ(api.callCount(QStringLiteral("fetchWithdrawConfig")), 2);

    // The chosen method goes as its text; the account without its blanks.
    vm->selectMethod(1);
    vm->confirmWithdraw(QStringLiteral("  acc-1  "));
    inviteSettle();
    // The account goes first and the method second. Index 1 is the second entry, sent as the text
    // "2" although the panel gave a number.
    EXPECT_EQ(api.args(QStringLiteral("submitWithdraw")), QVariantList({QStringLiteral("acc-1"), QStringLiteral("2")}));
}

TEST_F(InvitePage, WithdrawConfigurationWithoutMethodsOrListOpensNoDialog)
{
    auto vm = loaded(1);
    // An empty list ends the withdrawal at once: no dialog, and the busy state is released.
    openWithdraw(*vm, Json::array());
    EXPECT_FALSE(vm->withdrawDialogOpen());
    EXPECT_FALSE(vm->isWithdrawing());
    EXPECT_EQ(seams.messenger.texts().last(), QStringLiteral("Disable withdraw"));

    // Steps past the two-second guard; without it the next press would be refused and no
    // configuration requested.
    clock.advance(2000);
    vm->withdraw();
    inviteSettle();
    // An answer without the list is reported as a format error, with the same prefix a failed
    // request gets below.
    api.completeJson(QStringLiteral("fetchWithdrawConfig"), Json{{"currency_symbol", "$"}});
    inviteSettle();
    EXPECT_FALSE(vm->withdrawDialogOpen());
    EXPECT_EQ(seams.messenger.texts().last(),
              QStringLiteral("Failed to get withdraw config:Failed to get withdraw config, incorrect data format returned by server"));

    clock.advance(2000);
    vm->withdraw();
    inviteSettle();
    api.fail(QStringLiteral("fetchWithdrawConfig"), QStringLiteral("Network request failed"));
    inviteSettle();
    EXPECT_EQ(seams.messenger.texts().last(), QStringLiteral("Failed to get withdraw config:Network request failed"));
    EXPECT_FALSE(vm->isWithdrawing());
}

TEST_F(InvitePage, WithdrawDialogKeepsItsInputUntilTheApplicationIsAccepted)
{
    auto vm = loaded(1);
    openWithdraw(*vm);

    // Blanks count as no account: the error appears in the dialog, nothing is sent, and the next
    // edit clears it.
    vm->confirmWithdraw(QStringLiteral("   "));
    inviteSettle();
    EXPECT_EQ(vm->accountError(), QStringLiteral("Please input the collection account"));
    EXPECT_EQ(api.callCount(QStringLiteral("submitWithdraw")), 0);
    vm->accountEdited();
    EXPECT_EQ(vm->accountError(), QString());

    vm->confirmWithdraw(QStringLiteral("acc"));
    inviteSettle();
    EXPECT_TRUE(vm->withdrawSubmitting());
    // While the application runs the dialog cannot be closed.
    vm->closeWithdrawDialog();
    EXPECT_TRUE(vm->withdrawDialogOpen());
    // A false answer is a refusal without a reason, so the message has no text after it; the
    // failure below brings a reason, which is appended. In both cases the dialog stays open for
    // another try.
    api.complete(QStringLiteral("submitWithdraw"), false);
    inviteSettle();
    EXPECT_TRUE(vm->withdrawDialogOpen());
    EXPECT_FALSE(vm->withdrawSubmitting());
    EXPECT_EQ(seams.messenger.texts().last(), QStringLiteral("The withdrawal application failed"));

    // The clock has not moved, so sending again from the open dialog is not held back by the
    // two-second guard on Withdraw.
    vm->confirmWithdraw(QStringLiteral("acc"));
    inviteSettle();
    api.fail(QStringLiteral("submitWithdraw"), QStringLiteral("Exception: Account required"));
    inviteSettle();
    EXPECT_TRUE(vm->withdrawDialogOpen());
    EXPECT_EQ(seams.messenger.texts().last(), QStringLiteral("The withdrawal application failed:Account required"));

    vm->confirmWithdraw(QStringLiteral("acc"));
    inviteSettle();
    api.complete(QStringLiteral("submitWithdraw"), true);
    inviteSettle();
    EXPECT_FALSE(vm->withdrawDialogOpen());
    EXPECT_FALSE(vm->isWithdrawing());
    EXPECT_EQ(seams.messenger.texts().last(), QStringLiteral("The withdrawal application has been submitted, please wait for review"));
    // An accepted application reloads the page, starting with the codes, so the commission shown
    // is fetched anew.
    EXPECT_EQ(api.pendingCount(QStringLiteral("fetchInviteCodes")), 1);
}

TEST_F(InvitePage, TransferSendsWholeCentsAndReportsEveryOutcome)
{
    auto vm = loaded(1, 1234);
    vm->transfer();
    inviteSettle();
    ASSERT_TRUE(vm->transferDialogOpen());
    EXPECT_TRUE(vm->isTransferring());

    // The balance is 1234 cents, and this is one cent more. Both refused amounts are stopped
    // before a request is sent, and the dialog stays usable.
    vm->confirmTransfer(QStringLiteral("12.35"));
    inviteSettle();
    EXPECT_EQ(seams.messenger.texts().last(), QStringLiteral("Amount to transfer cannot be greater than the current commission balance"));
    vm->confirmTransfer(QStringLiteral("0.004"));
    inviteSettle();
    EXPECT_EQ(seams.messenger.texts().last(), QStringLiteral("Please input the amount"));
    EXPECT_EQ(api.callCount(QStringLiteral("transferCommission")), 0);

    vm->confirmTransfer(QStringLiteral("0.29"));
    inviteSettle();
    // The amount travels as whole cents in a 64-bit integer, 0.29 as 29, not as a decimal.
    EXPECT_EQ(api.args(QStringLiteral("transferCommission")), QVariantList{qint64(29)});
    EXPECT_TRUE(vm->transferSubmitting());
    // Has no effect while the transfer is running, as the next check shows.
    vm->closeTransferDialog();
    EXPECT_TRUE(vm->transferDialogOpen());
    api.complete(QStringLiteral("transferCommission"), false);
    inviteSettle();
    EXPECT_TRUE(vm->transferDialogOpen());
    EXPECT_EQ(seams.messenger.texts().last(), QStringLiteral("Transfer failed"));

    vm->confirmTransfer(QStringLiteral("12.34"));
    inviteSettle();
    // The 1 asks for the arguments of the second request; the whole balance may be moved.
    EXPECT_EQ(api.args(QStringLiteral("transferCommission"), 1), QVariantList{qint64(1234)});
    api.fail(QStringLiteral("transferCommission"), QStringLiteral("Insufficient commission"));
    inviteSettle();
    EXPECT_EQ(seams.messenger.texts().last(), QStringLiteral("Transfer failed: Insufficient commission"));

    vm->confirmTransfer(QStringLiteral("1"));
    inviteSettle();
    api.complete(QStringLiteral("transferCommission"), true);
    inviteSettle();
    EXPECT_FALSE(vm->transferDialogOpen());
    EXPECT_FALSE(vm->isTransferring());
    EXPECT_EQ(seams.messenger.texts().last(), QStringLiteral("Transfer success"));
    // Success closes the dialog and loads the page again, as an accepted withdrawal does.
    EXPECT_EQ(api.pendingCount(QStringLiteral("fetchInviteCodes")), 1);
}

// The rule is "not zero" rather than "above zero", so a negative commission also enables the
// actions. A page that has not loaded has no account and offers none.
TEST_F(InvitePage, ActionsNeedACommissionBalanceOtherThanZero)
{
    EXPECT_FALSE(loaded(1, 0)->actionsEnabled());
    EXPECT_TRUE(loaded(1, -5)->actionsEnabled());
    EXPECT_TRUE(loaded(1, 1)->actionsEnabled());
    InviteVM fresh(&api);
    EXPECT_FALSE(fresh.actionsEnabled());
}

TEST_F(InvitePage, SavedQrImageIs696SquareAndReadsAsTheLink)
{
    auto vm = loaded(1);
    // The path the save dialog will answer with. The file name the page proposes is recorded in
    // saved together with the image bytes.
    seams.appCore.saveAnswer = QStringLiteral("/tmp/invite_code_AB12.png");
    // The flag tells whether the theme is dark, and the first colour is the surface the code is
    // drawn on.
    vm->openQr(QStringLiteral("AB12"), false, Qt::white, QColor(0, 0, 0, 40));
    ASSERT_TRUE(vm->qrDialogOpen());
    EXPECT_FALSE(vm->qrFailed());
    EXPECT_EQ(vm->qrLink(), QStringLiteral("https://panel.test/#/register?code=AB12"));
    vm->saveQr();
    ASSERT_EQ(seams.appCore.saved.size(), 1);
    EXPECT_EQ(seams.appCore.saved.at(0).first, QStringLiteral("invite_code_AB12.png"));
    QImage png;
    // Reads the recorded bytes back as a PNG, so size and content are checked on what would land
    // in the file, not on the image in memory.
    ASSERT_TRUE(png.loadFromData(seams.appCore.saved.at(0).second, "PNG"));
    EXPECT_EQ(png.size(), QSize(696, 696));
    EXPECT_EQ(decodedQr(png), QStringLiteral("https://panel.test/#/register?code=AB12"));
    EXPECT_FALSE(vm->qrDialogOpen());
    EXPECT_EQ(seams.messenger.texts().last(), QStringLiteral("Saved successfully"));

    // The dark box (light modules on a dark surface) reads the same once inverted.
    vm->openQr(QStringLiteral("AB12"), true, QColor(0x2b, 0x29, 0x30), QColor(255, 255, 255, 40));
    // The format without alpha keeps the inversion to the colours. Inverting restores dark modules
    // on a light ground, the form that decodedQr is given for the light box.
    QImage dark = vm->qrImage().convertToFormat(QImage::Format_RGB32);
    dark.invertPixels();
    EXPECT_EQ(decodedQr(dark), QStringLiteral("https://panel.test/#/register?code=AB12"));

    // A cancelled save dialog closes the QR dialog and says so.
    seams.appCore.saveAnswer.reset();
    vm->saveQr();
    EXPECT_FALSE(vm->qrDialogOpen());
    EXPECT_EQ(seams.messenger.texts().last(), QStringLiteral("Save failed"));
}

TEST_F(InvitePage, QrOfALinkTooLongForACodeShowsTheFailure)
{
    auto vm = loaded(1);
    // A QR code holds at most 2953 bytes, so more than 5000 characters cannot fit. The closing "="
    // makes the code follow directly.
    setInviteLink(QStringLiteral("https://shop.test/?ref=") + QString(5000, QLatin1Char('x')) + QLatin1Char('='));
    vm->openQr(QStringLiteral("AB12"), false, Qt::white, Qt::gray);
    EXPECT_TRUE(vm->qrDialogOpen());
    EXPECT_TRUE(vm->qrFailed());
    // With no image to save, the call writes nothing and leaves the dialog open with its failure.
    vm->saveQr();
    EXPECT_TRUE(seams.appCore.saved.isEmpty());
    EXPECT_TRUE(vm->qrDialogOpen());
}

TEST_F(InvitePage, ResultsAfterThePageClosedChangeNothing)
{
    auto vm = loaded(1);
    openWithdraw(*vm);
    vm->confirmWithdraw(QStringLiteral("acc"));
    inviteSettle();
    // Detaching while the application is still pending makes its later answer count for nothing.
    // Without it the same answer would show the success message and reload the page.
    vm->detach();
    api.complete(QStringLiteral("submitWithdraw"), true);
    inviteSettle();
    EXPECT_TRUE(seams.messenger.shown.isEmpty());
    EXPECT_EQ(api.callCount(QStringLiteral("fetchInviteCodes")), 0);
}
