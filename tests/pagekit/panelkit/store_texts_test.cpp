// Every text of the store and account screens, with its English wording,
// is in the English, Simplified and Traditional Chinese catalogues.
#include "foundation/json.h"
#include "l10n/l10n.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// One expected catalogue entry. The table below is plain constant data, so adding a text means
// adding a row, with no change to the test that walks it. Two rows may share a wording, as "month"
// and "monthPrice" do with "Monthly", because each key is looked up by itself.
struct StoreText {
    // Looked up exactly as written, capitals included. "scanCodeToPay" and "scancodetopay" are two
    // separate entries with different wordings, so tidying the case of a key here would point the
    // row at another entry or at none.
    const char *key;
    // Compared character for character with the English catalogue, so punctuation and spacing
    // count. "Create time: " ends in a space, and "Failed to open payment page:" does not. A
    // change of wording in the catalogue has to be made here as well.
    const char *english;
};

// Texts without arguments.
const StoreText kStoreTexts[] = {
    {"accountInfo", "Account info"},
    {"advanceNextPeriod", "Start next period early"},
    {"advanceNextPeriodFailed", "Operation failed, please try again later."},
    {"advanceNextPeriodMessage", "Tapping \"Confirm\" will deduct remaining subscription time for the current traffic-billing period (for monthly reset: time left in this period; for reset on the 1st of each month: a full 30 days; same idea for yearly cycles). Your used traffic will be reset by the system."},
    {"advanceNextPeriodSuccess", "New period started; traffic updated"},
    {"advanceNextPeriodTitle", "Start the next traffic period?"},
    {"all", "All"},
    {"alreadyExpired", "Already expired, renew now"},
    {"alreadyTraffic", "Used"},
    {"amountMoreThanBalance", "Amount to transfer cannot be greater than the current commission balance"},
    {"amountToPay", "Amount to pay"},
    {"amountToTransfer", "Amount to transfer"},
    {"balance", "Balance"},
    {"balanceDeduction", "Balance deduction"},
    {"balanceRecharge", "Balance top-up"},
    {"buy", "Buy"},
    {"buyNow", "Buy now"},
    {"buyPlan", "Buy a plan"},
    {"buySuccess", "Buy successful, please wait for the subscription to be updated"},
    {"buySuccessDesc", "Success! Subscription configuration updated"},
    {"cancel", "Cancel"},
    {"canceled", "Canceled"},
    {"cancelOrderConfirm", "Confirm to cancel order?"},
    {"cancelOrderDesc", "System did not detect payment success,continuing to cancel will close this order. Do you want to continue?"},
    {"cancelOrderFailed", "Failed to cancel order"},
    {"cancelPayment", "Give up payment"},
    {"cannotConnectToServer", "Unable to connect to server, please check your network"},
    {"cannotGetConfigError", "Cannot get config, please try again later"},
    {"cannotGetGroupUrl", "Unable to get group address"},
    {"cannotGetOfficialWebsiteUrl", "Unable to get official website address"},
    {"changePassword", "Change password"},
    {"changePlanConfirm", "You are about to change the subscription plan. The current subscription will be automatically deducted for the new plan. Are you sure you want to continue?"},
    {"changePlanConfirmDesc", "You are about to change the subscription plan. The current subscription will be replaced by the new plan. Are you sure you want to continue?"},
    {"changePlanConfirmTitle", "Change plan confirmation"},
    {"check", "Check"},
    {"checkCouponFailed", "Failed to check coupon"},
    {"checkError", "Check error"},
    {"checkingEligibility", "Checking eligibility..."},
    {"checkOrderStatusFailed", "Failed to check order status"},
    {"checkpaymentstatus", "Checking payment status..."},
    {"collectionAccount", "Collection account"},
    {"collectionMethod", "Collection method"},
    {"commissionAmount", "Commission"},
    {"commissionBalance", "Commission balance"},
    {"commissionRate", "Commission Rate"},
    {"commissionRecords", "Commission Records"},
    {"completed", "Completed"},
    {"confirm", "Confirm"},
    {"confirmAdvanceNextPeriod", "Confirm"},
    {"confirmChangePlan", "Confirm change plan"},
    {"confirmLogout", "Yes"},
    {"confirmReturn", "Return"},
    {"confirmTransfer", "Confirm transfer"},
    {"confirmWithdraw", "Confirm withdrawal"},
    {"continueCancel", "Continue cancel"},
    {"continuePayment", "Continue payment"},
    {"copyInviteCodeFailed", "Failed to copy invitation code"},
    {"copyInviteCodeSuccess", "Invitation code copied to clipboard"},
    {"copyTradeNo", "Order number copied to clipboard"},
    {"couponCode", "Coupon code"},
    {"couponCodeInput", "Please input the coupon code"},
    {"couponDeduction", "Coupon deduction"},
    {"createInviteCode", "Create invitation code"},
    {"createInviteCodeBusy", "Do not create invitation codes frequently"},
    {"createInviteCodeFailed", "Failed to create invite code"},
    {"createInviteCodeSuccess", "Invitation code created successfully"},
    {"createOrderFailed", "Failed to create order"},
    {"createOrderFailedNetwork", "Failed to create order, please check network connection or try again later"},
    {"createOrderFailedServerError", "Failed to create order, server returned abnormal data"},
    {"createTime", "Create time: "},
    {"currentCommissionBalance", "Current commission balance"},
    {"deduction", "Deduction"},
    {"device", "Device"},
    {"disableWithdraw", "Disable withdraw"},
    {"discountAmount", "Discount amount"},
    {"download", "Download"},
    {"enterRechargeAmount", "Enter top-up amount"},
    {"expirationTime", "Expiration time"},
    {"expired", "Expired"},
    {"failedGetOrderInfo", "Failed to get order info: "},
    {"failedGetPaymentMethod", "Failed to get payment method: "},
    {"getPlanDetailFailed", "Failed to get plan detail"},
    {"gettingPlanInfo", "Getting plan info..."},
    {"gettingPlanInfoFailed", "Failed to get plan info"},
    {"getTrafficLogFailed", "Failed to get traffic log"},
    {"getWithdrawConfigFailed", "Failed to get withdraw config"},
    {"halfYear", "Half-yearly"},
    {"halfYearPrice", "Half-yearly"},
    {"handlingAmount", "Handling amount"},
    {"helpAndSupport", "Help and support"},
    {"iHavePaid", "I have paid"},
    {"immediatelyPay", "Pay now"},
    {"inviteCodeList", "Invite Code List"},
    {"inviteCodeManagement", "Invite management"},
    {"inviteCount", "Invite Count"},
    {"inviteStatistics", "Invite Statistics"},
    {"joinGroup", "Join group"},
    {"knowledgeCenter", "Usage documentation"},
    {"loading", "Loading..."},
    {"loadUserInfoFailed", "Failed to load user info"},
    {"loginStatusExpired", "Login status has expired, please log in again"},
    {"logout", "Logout"},
    {"logoutConfirm", "Are you sure you want to log out?"},
    {"magnification", "Magnification"},
    {"month", "Monthly"},
    {"monthPrice", "Monthly"},
    {"more", "More"},
    {"my", "My"},
    {"myTickets", "My tickets"},
    {"networkConnectionFailed", "Network connection failed, please check your network settings"},
    {"networkConnectionTimeout", "Network connection timeout, please check your network and try again"},
    {"networkRequestFailed", "Network request failed"},
    {"noAvailable", "Not available"},
    {"noCommissionRecords", "No Commission Records"},
    {"noContent", "No content"},
    {"noExpired", "Infinite"},
    {"noInviteCode", "No invitation code"},
    {"noMessage", "No message"},
    {"noMoreLinksConfigured", "No more links configured"},
    {"noOrderRecord", "No order record"},
    {"noPaymentMethod", "No payment method"},
    {"noPlanUse", "No available plan"},
    {"noSubscription", "No subscription"},
    {"notLoggedInCannotCreateOrder", "Not logged in, unable to create order"},
    {"notLoggedInCannotGetData", "Not logged in, unable to get data"},
    {"notLoggedInCannotGetTrafficLog", "Not logged in, unable to get traffic log"},
    {"notLoggedInCannotRedeemGiftCard", "Not logged in, unable to redeem gift card"},
    {"noTrafficRecord", "No traffic record"},
    {"officialWebsite", "Official website"},
    {"oldPlanDeduction", "Old plan deduction"},
    {"oneTime", "One-time"},
    {"oneTimePrice", "One-time"},
    {"onlineCustomerService", "Online customer service"},
    {"Onlinedevices", "Online devices"},
    {"openInAppBrowser", "Unable to open external browser, opening in built-in browser"},
    {"openingService", "Opening service"},
    {"openPaymentPageFailed", "Failed to open payment page:"},
    {"operationTooFrequent", "Operation too frequent, please try again later"},
    {"orderAmount", "Order Amount"},
    {"orderCanceled", "Order canceled"},
    {"orderCancelFailed", "Order cancel failed, please try again later"},
    {"orderCancelSuccess", "Order canceled successfully"},
    {"orderCompleted", "Order completed, service opened"},
    {"orderDeduction", "Order deduction"},
    {"orderInfo", "Order information"},
    {"orderPaidSuccess", "Order payment successful, opening service"},
    {"orderPaidWaiting", "Order to be paid"},
    {"orderPayment", "Order payment"},
    {"orders", "Orders"},
    {"orderStatusUpdated", "Order status updated"},
    {"originalPrice", "Original price"},
    {"packagePeriod", "Package period"},
    {"paidTime", "Paid time: "},
    {"pay", "Pay"},
    {"paymentCompleted", "Payment completed"},
    {"paymentConfirmContent", "Have you completed the payment?"},
    {"paymentConfirmDescription", "Order to be paid, please complete the payment and click 'I have paid' again"},
    {"paymentConfirmTitle", "Payment confirmation"},
    {"paymentFailed", "Payment failed"},
    {"paymentInstructions", "Payment instructions"},
    {"paymentInstructions1", "1.Please complete the payment within 30 minutes, otherwise the order will be automatically canceled"},
    {"paymentInstructions2", "2.After successful payment, the system will automatically activate the service"},
    {"paymentInstructions3", "3.If you encounter payment issues, please contact customer service for assistance"},
    {"paymentSuccess", "Payment successful, please wait for the subscription to be updated"},
    {"paymentTotal", "Payment total"},
    {"paySuccess", "Payment successful, service opened"},
    {"pendingCommission", "Pending Commission"},
    {"periodic", "Periodic"},
    {"planCannotRenewBlocked", "This plan does not allow renewal. Please choose another plan."},
    {"planDetail", "Plan detail"},
    {"planExpiredRenewBlocked", "This plan has sales disabled. With only renewal enabled, active subscribers can renew — but expired accounts cannot. Enable sales status in the admin panel, or choose another plan on sale."},
    {"planNotExistRedirectToPlans", "Subscription plan does not exist, redirected to plans page"},
    {"plans", "Plans"},
    {"planSoldOut", "Sold out"},
    {"planSoldOutBlocked", "This plan is sold out or unavailable. Please choose another plan."},
    {"planStockAvailable", "In stock"},
    {"pleaseCheckConfiguration", "Please check if the configuration is correct"},
    {"pleaseInputAmount", "Please input the amount"},
    {"pleaseInputCollectionAccount", "Please input the collection account"},
    {"pleaseInputGiftCardCode", "Please input the gift card code"},
    {"ppanelOrderTypeNew", "New purchase"},
    {"ppanelOrderTypeRecharge", "Balance top-up"},
    {"ppanelOrderTypeRenew", "Renewal"},
    {"pricePending", "Price pending"},
    {"qrcode", "QR code"},
    {"qrCodeGenerationFailed", "QR code generation failed"},
    {"quarter", "Quarterly"},
    {"quarterPrice", "Quarterly"},
    {"rechargeAmount", "Top-up amount"},
    {"rechargeDescription", "Add funds to your account balance for plans and order payment"},
    {"rechargeNow", "Top up now"},
    {"redeem", "Redeem"},
    {"redeemGiftCard", "Redeem gift card"},
    {"redeemGiftCardFailed", "Failed to redeem gift card"},
    {"redeemGiftCardSuccess", "Redeem gift card successfully"},
    {"redirectingToPayment", "Redirecting to payment page, please complete the payment in the browser"},
    {"refresh", "Refresh"},
    {"refreshSuccess", "Refresh successful"},
    {"refreshTooFrequent", "Refresh too frequent, please try again later"},
    {"renewalTrafficNotice", "Renewal does not reset traffic immediately. Traffic is issued every 30 days. If you run out of traffic, please purchase a higher traffic plan!"},
    {"renewPlan", "Renew Plan"},
    {"requestTimeout", "Request timeout, please check your network connection and try again"},
    {"resetPackageNotice", "Traffic reset package does not extend subscription time, and traffic is only valid for the current month. If the current plan's traffic does not meet your needs, please purchase a higher traffic plan!"},
    {"resetPrice", "Reset-traffic"},
    {"resetTraffic", "Reset traffic"},
    {"retry", "Retry"},
    {"sale", "Sale"},
    {"save", "Save"},
    {"scanCodeToPay", "Scan code to pay"},
    {"scancodetopay", "After scanning the QR code, click \"I have paid\""},
    {"scanQrCodeOrSaveImage", "Scan QR code or save image to share with friends"},
    {"selectPaymentMethod", "Select payment method"},
    {"selectPricePeriod", "Select price period"},
    {"serverResponseTimeout", "Server response timeout, please try again later"},
    {"settings", "Settings"},
    {"status", "Status"},
    {"subjectToPackageDescription", "None"},
    {"subscriptionPlanNotExist", "Subscription plan does not exist"},
    {"switchCategory", "Please try switching to another category"},
    {"thinkAgain", "Think again"},
    {"threeYear", "Three-yearly"},
    {"threeYearPrice", "Three-yearly"},
    {"todayExpired", "Today expired, renew now"},
    {"tools", "Tools"},
    {"total", "Total"},
    {"totalCommission", "Total Commission"},
    {"tradeNo", "Trade number"},
    {"traffic", "Traffic"},
    {"trafficDetail", "Traffic detail"},
    {"transfer", "Transfer"},
    {"transferFailed", "Transfer failed"},
    {"transferSuccess", "Transfer success"},
    {"transferToBalance", "Transfer to balance"},
    {"twoYear", "Two-yearly"},
    {"twoYearPrice", "Two-yearly"},
    {"unableToOpenLink", "Unable to open link"},
    {"unknownLinkType", "Unknown link type"},
    {"unknownPeriod", "Unknown period"},
    {"unknownPlanName", "Unknown plan"},
    {"unknownStatus", "Unknown"},
    {"unlimited", "Unlimited"},
    {"upload", "Upload"},
    {"useCoupon", "Use coupon"},
    {"verifying", "Verifying..."},
    {"waitingPayment", "Waiting payment"},
    {"withdraw", "Withdraw"},
    {"withdrawFailed", "The withdrawal application failed"},
    {"withdrawSubmit", "The withdrawal application has been submitted, please wait for review"},
    {"year", "Yearly"},
    {"yearPrice", "Yearly"},
};

// Texts built around one argument.
const char *const kStoreArgumentKeys[] = {"iHavePaidCountdown", "planStockRemaining", "pleaseWaitSeconds", "rechargeMinAmount", "refreshFailed", "remainingDaysPrefix", "trafficResetDate"};

// Loads one language's catalogue from the source tree and returns it parsed. The code is the
// suffix of the file name, so "zh_CN" reads messages_zh_CN.json. A file that can't be opened
// yields a default Json, which is not an object, and the caller's first assertion stops on it.
Json catalogue(const char *code)
{
    // The source directory is joined to the rest of the path at compile time, so the macro must
    // expand to a string literal. Building the path from it keeps the test independent of the
    // directory it is started in.
    QFile file(QStringLiteral(DRAVIK_SOURCE_DIR "/src/l10n/intl/messages_%1.json").arg(QLatin1String(code)));
    // No failure is raised here, since a helper that returns a value can't use the fatal ASSERT
    // macros. Reporting is left to the test.
    if (!file.open(QIODevice::ReadOnly))
        return Json();
    // The file is closed by its destructor on return, after the bytes have been read.
    return json::parse(file.readAll());
}

} // namespace

// Checks the plain texts first and then those with an argument. Plain texts are held to an exact
// English wording, and their Chinese values only to being present, filled in and different from
// the English. A missing key ends the test at once, while a wrong wording is recorded and the walk
// goes on, so one run can list many wording errors but just the first missing key.
TEST(StoreTexts, EveryKeyInEnglishAndBothChineseCatalogues)
{
    // Each catalogue is read once and kept for both loops, rather than being parsed again for
    // every key.
    const Json en = catalogue("en");
    const Json cn = catalogue("zh_CN");
    const Json tw = catalogue("zh_TW");
    // Covers a file that could not be opened as well as one whose top level is something other
    // than an object. The key lookups below rely on having an object.
    ASSERT_TRUE(en.is_object() && cn.is_object() && tw.is_object());
    for (const auto &text : kStoreTexts) {
        // Fatal on purpose: the next line indexes a constant object, which can't add an absent
        // key, so the lookup must not be reached without one. The key is printed because the loop
        // gives no other hint of which row failed.
        ASSERT_TRUE(en.contains(text.key)) << text.key;
        // Both sides are std::string so that the contents are compared; two char pointers would be
        // compared by address.
        EXPECT_EQ(en[text.key].get<std::string>(), std::string(text.english)) << text.key;
        // The list holds pointers because a braced list of Json values would copy both catalogues
        // for every row.
        for (const Json *chinese : {&cn, &tw}) {
            // Simplified and Traditional are checked separately, so a key added to one of them
            // alone still fails.
            ASSERT_TRUE(chinese->contains(text.key)) << text.key;
            const std::string value = (*chinese)[text.key].get<std::string>();
            // Needed beside the next check: an empty value differs from the English wording and
            // would pass that one.
            EXPECT_FALSE(value.empty()) << text.key;
            // Catches an entry copied over from English and left untranslated. It also sets a rule
            // for the table: a text that rightly reads the same in Chinese and English, such as a
            // bare product term, can't be listed here. Even "QR code" has to have a Chinese
            // wording that is not identical.
            EXPECT_NE(value, std::string(text.english)) << text.key;
        }
    }
    // These keys carry no English wording, since the stored text has a placeholder where the
    // finished text has a value. The finished English texts are compared in the next test.
    for (const char *key : kStoreArgumentKeys) {
        // English is included this time, because the placeholder has to be there in all three
        // languages. Inside this loop the name catalogue means the pointer and hides the function
        // of that name.
        for (const Json *catalogue : {&en, &cn, &tw}) {
            ASSERT_TRUE(catalogue->contains(key)) << key;
            // An opening brace marks the place of the argument, and find returns npos when there
            // is none. A translation that dropped the placeholder would otherwise show a sentence
            // without its number or reason. Only the brace is looked for, so the name inside it is
            // not compared between languages.
            EXPECT_NE((*catalogue)[key].get<std::string>().find('{'), std::string::npos) << key;
        }
    }
}

// Calls the generated-text methods with sample arguments and compares the finished sentences. The
// seven calls match the seven entries of kStoreArgumentKeys, so a key added there needs a call
// here for its English wording to be covered. No language is chosen in the test, so it depends on
// English being the one in effect when it runs.
TEST(StoreTexts, ArgumentTextsInEnglish)
{
    const auto &t = appLocalizations();
    EXPECT_EQ(t.iHavePaidCountdown(9), QStringLiteral("I have paid (9s)"));
    EXPECT_EQ(t.planStockRemaining(3), QStringLiteral("Remaining 3"));
    // The argument is a count of seconds, and the sample of 2 agrees with the plural in the
    // wording.
    EXPECT_EQ(t.pleaseWaitSeconds(2), QStringLiteral("Please wait 2 seconds before refreshing"));
    // The amount arrives already formatted, currency sign and decimals included, and goes into the
    // sentence unchanged. Choosing the currency and rounding are therefore the caller's job.
    EXPECT_EQ(t.rechargeMinAmount(QStringLiteral("¥1.00")), QStringLiteral("Minimum top-up is ¥1.00"));
    // The reason is placed after the colon as it is given, with nothing added behind it.
    EXPECT_EQ(t.refreshFailed(QStringLiteral("x")), QStringLiteral("Refresh failed: x"));
    // The day count is passed as text here, unlike the integer arguments above, so the caller
    // converts it first. The missing space after the comma is part of the expected wording, and
    // adding one in the catalogue alone would fail this line.
    EXPECT_EQ(t.remainingDaysPrefix(QStringLiteral("3")), QStringLiteral("Remaining 3 days,renew now"));
    // Despite the key's name, the argument is a number of days rather than a date: "12" gives "in
    // 12 days".
    EXPECT_EQ(t.trafficResetDate(QStringLiteral("12")), QStringLiteral("Traffic will reset in 12 days"));
}
