// Money, traffic, day and date texts, the usage share, and the error funnel
// of the store and account screens.
#include "foundation/async.h"
#include "foundation/errors.h"
#include "l10n/l10n.h"
#include "support/panel/fake_panel_api.h"
#include "support/panel/recording_seams.h"
#include "support/task_result.h"
#include "pagekit/panelkit/error_funnel.h"
#include "pagekit/panelkit/panel_formats.h"
#include "pagekit/panelkit/panel_view_model.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <limits>

TEST(PanelFormats, Money)
{
    struct Row {
        std::optional<qint64> cents;
        const char *symbol;
        bool absolute;
        const char *absent;
        QString text;
    };
    // Amounts are in cents. The sign follows the symbol, so -5 gives ¥-0.05, and absolute drops
    // it, so -500 gives ¥5.00. Without an amount the symbol is left out as well. The smallest
    // qint64 is included because its positive counterpart does not fit the type, so negating it
    // before splitting off the cents would overflow.
    const Row rows[] = {
        {1250, "¥", false, "", QStringLiteral("¥12.50")},
        {5, "¥", false, "", QStringLiteral("¥0.05")},
        {0, "¥", false, "", QStringLiteral("¥0.00")},
        {-5, "¥", false, "", QStringLiteral("¥-0.05")},
        {-500, "¥", true, "", QStringLiteral("¥5.00")},
        {123456, "¥", true, "", QStringLiteral("¥1234.56")},
        {std::nullopt, "¥", false, "", QStringLiteral("Not available")},
        {std::nullopt, "¥", false, "–", QStringLiteral("–")},
        {1250, "$", false, "", QStringLiteral("$12.50")},
        {-100000001, "$", false, "", QStringLiteral("$-1000000.01")},
        {std::numeric_limits<qint64>::min(), "", false, "", QStringLiteral("-92233720368547758.08")},
    };
    for (const auto &row : rows) {
        MoneyFormat format;
        format.absolute = row.absolute;
        format.absentText = QString::fromUtf8(row.absent);
        EXPECT_EQ(formatMoney(row.cents, QString::fromUtf8(row.symbol), format), row.text) << row.text.toStdString();
    }
}

TEST(PanelFormats, TheShownCurrencySymbolFallsBackToYenWithoutOne)
{
    // A null panel is valid input and gives the fallback.
    EXPECT_EQ(shownCurrencySymbol(nullptr), QStringLiteral("¥"));
    FakePanelApi api;
    EXPECT_EQ(shownCurrencySymbol(&api), QStringLiteral("¥"));
    api.currencySymbol()->set(QStringLiteral("$"));
    EXPECT_EQ(shownCurrencySymbol(&api), QStringLiteral("$"));
    // The panel's cell never holds an empty symbol; a page shows "¥" if it did.
    api.currencySymbol()->set(QString());
    EXPECT_EQ(shownCurrencySymbol(&api), QStringLiteral("¥"));
}

TEST(PanelFormats, TrafficTexts)
{
    struct Row {
        qint64 bytes;
        const char *bytesText;
        const char *gbText;
    };
    // The unit is chosen before rounding: 1048575 bytes is one short of a megabyte, so it stays in
    // KB and rounds up to 1024.00. formatGb keeps its unit whatever the size, so one megabyte,
    // about 0.001 GB, reads 0.00, while 1073741823 bytes already rounds to 1.00.
    const Row rows[] = {
        {0, "0 B", "0.00 GB"},
        {1023, "1023 B", "0.00 GB"},
        {1024, "1.00 KB", "0.00 GB"},
        {1048575, "1024.00 KB", "0.00 GB"},
        {1048576, "1.00 MB", "0.00 GB"},
        {1073741823, "1024.00 MB", "1.00 GB"},
        {1073741824, "1.00 GB", "1.00 GB"},
        {1610612736, "1.50 GB", "1.50 GB"},
        {13260050000LL, "12.35 GB", "12.35 GB"},
        {107374182400LL, "100.00 GB", "100.00 GB"},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(formatBytes(row.bytes), QString::fromUtf8(row.bytesText)) << row.bytes;
        EXPECT_EQ(formatGb(row.bytes), QString::fromUtf8(row.gbText)) << row.bytes;
    }
}

TEST(PanelFormats, DaysLeftTruncateTowardZero)
{
    constexpr qint64 hour = 3600 * 1000;
    // A fixed moment is passed in as now, so the results do not depend on when the test runs.
    const qint64 now = 1'700'000'000'000LL;
    struct Row {
        qint64 offsetMs;
        qint64 days;
    };
    // Part days are cut off towards zero: 7 days 23 hours gives 7, and -30 hours, or -1.25 days,
    // gives -1. An end that passed 5 hours ago therefore still reads 0, not -1.
    const Row rows[] = {
        {7 * 24 * hour + 23 * hour, 7}, {6 * 24 * hour + 23 * hour, 6}, {8 * 24 * hour, 8}, {0, 0},
        {-5 * hour, 0},                 {-30 * hour, -1},               {-48 * hour, -2},
    };
    for (const auto &row : rows)
        EXPECT_EQ(daysLeft(now + row.offsetMs, now), row.days) << row.offsetMs;
}

TEST(PanelFormats, LocalDatesFromSecondsOrMilliseconds)
{
    qputenv("TZ", "Asia/Shanghai");
    // The C library keeps the zone it has read, so a changed TZ needs this call to take effect.
    tzset();
    // 2025-03-07 01:30 in Shanghai is 2025-03-06 17:30 UTC.
    const qint64 seconds = QDateTime(QDate(2025, 3, 6), QTime(17, 30), QTimeZone::utc()).toSecsSinceEpoch();
    // Eight hours ahead of UTC carries 17:30 past midnight, so a text made from UTC would show the
    // 6th and fail.
    EXPECT_EQ(formatLocalDate(seconds), QStringLiteral("2025-03-07"));
    // No unit is passed along: formatLocalDate has to tell 1741282200 seconds from 1741282200000
    // milliseconds by the number itself.
    EXPECT_EQ(formatLocalDate(seconds * 1000), QStringLiteral("2025-03-07"));
    EXPECT_EQ(formatLocalDate(seconds, QStringLiteral("yyyy-MM-dd HH:mm")), QStringLiteral("2025-03-07 01:30"));
    EXPECT_EQ(formatLocalDate(seconds + 5, QStringLiteral("yyyy-MM-dd HH:mm:ss")), QStringLiteral("2025-03-07 01:30:05"));
    // Takes the zone out again so that later tests do not run on Shanghai time.
    qunsetenv("TZ");
    tzset();
}

TEST(PanelFormats, UsageShareAndItsThresholds)
{
    struct Row {
        qint64 used;
        qint64 total;
        int percent;
        bool seventy;
        bool ninety;
    };
    // The percentage is rounded, but the flags compare the exact share and need it to be strictly
    // above: 700 of 1000 is not above seventy, while 701 is, though both show 70. Likewise 5 of
    // 1000 is 0.5% and shows 1. Use beyond the total is capped at 100, and a total of 0 gives 0.
    // In the last row, used times 100 would overflow qint64.
    const Row rows[] = {
        {5, 1000, 1, false, false},     {4, 1000, 0, false, false},    {700, 1000, 70, false, false},
        {701, 1000, 70, true, false},   {900, 1000, 90, true, false},  {901, 1000, 90, true, true},
        {2000, 1000, 100, true, true},  {300, 0, 0, false, false},     {995, 1000, 100, true, true},
        {7'000'000'000'000'000'000LL, 9'000'000'000'000'000'000LL, 78, true, false},
    };
    for (const auto &row : rows) {
        const UsageShare share = usageShare(row.used, row.total);
        EXPECT_EQ(share.percent, row.percent) << row.used << "/" << row.total;
        EXPECT_EQ(share.aboveSeventy, row.seventy) << row.used << "/" << row.total;
        EXPECT_EQ(share.aboveNinety, row.ninety) << row.used << "/" << row.total;
    }
    EXPECT_DOUBLE_EQ(usageShare(250, 1000).ratio, 0.25);
    // The ratio is capped like the percentage, so twice the total still gives 1.0.
    EXPECT_DOUBLE_EQ(usageShare(2000, 1000).ratio, 1.0);
    EXPECT_DOUBLE_EQ(usageShare(10, 0).ratio, 0.0);
}

TEST(ErrorFunnel, ShownTextDropsEveryExceptionPrefix)
{
    EXPECT_EQ(userErrorText(QStringLiteral("Exception: Exception: 优惠券已过期")), QStringLiteral("优惠券已过期"));
    // The prefix is removed from the middle of a text too, and what stands before it is kept.
    EXPECT_EQ(userErrorText(QStringLiteral("Failed: Exception: x")), QStringLiteral("Failed: x"));
    EXPECT_EQ(userErrorText(std::make_exception_ptr(MessageException(QStringLiteral("Exception: Sold out")))), QStringLiteral("Sold out"));
}

TEST(ErrorFunnel, LostSessionsGoToSignInAndOtherFailuresAreShown)
{
    const auto &t = appLocalizations();
    // Expired sessions are recognised by their text, so the list covers both Chinese spellings, a
    // doubled space, a closing full stop, 403 beside 401, and the app's own localized messages.
    // The last entry shows that an "Exception: " prefix does not hide a match.
    const QStringList sessionTexts = {
        QStringLiteral("未登录或登陆已过期"), QStringLiteral("登陆已过期"), QStringLiteral("登录已过期"),
        QStringLiteral("JWT token is expired"), QStringLiteral("token  expired"), QStringLiteral("Unauthenticated."),
        QStringLiteral("Unauthorized"), QStringLiteral("status: 401"), QStringLiteral("HTTP 401"),
        QStringLiteral("statusCode: 401"), QStringLiteral("status: 403"), QStringLiteral("HTTP 403"),
        QStringLiteral("statusCode: 403"), t.loginStatusExpired(), t.notLoggedInCannotGetUserInfo(),
        t.notLoggedInCannotGetSubscribe(), QStringLiteral("Exception: ") + t.notLoggedInCannotGetAuth(),
    };
    for (const QString &text : sessionTexts) {
        // Fresh seams, panel and model for each text let the counts below start from zero.
        RecordingSeams seams;
        FakePanelApi api;
        PanelViewModel model(&api);
        auto done = testutil::runVoid(model.reportFailure(std::make_exception_ptr(MessageException(text))));
        ASSERT_TRUE(testutil::finish(done)) << text.toStdString();
        EXPECT_EQ(api.callCount(QStringLiteral("navigateToLoginAfterSessionExpired")), 1) << text.toStdString();
        EXPECT_TRUE(seams.messenger.shown.isEmpty()) << text.toStdString();
    }

    // The first text also speaks of not being logged in, yet it is shown as a message, unlike its
    // three siblings in the list above. Matching must not be widened to that wording in general.
    const QStringList shownTexts = {t.notLoggedInCannotGetData(), QStringLiteral("Exception: 库存不足"), t.networkRequestFailed()};
    for (const QString &text : shownTexts) {
        RecordingSeams seams;
        FakePanelApi api;
        PanelViewModel model(&api);
        auto done = testutil::runVoid(model.reportFailure(std::make_exception_ptr(MessageException(text))));
        ASSERT_TRUE(testutil::finish(done));
        EXPECT_EQ(api.callCount(QStringLiteral("navigateToLoginAfterSessionExpired")), 0) << text.toStdString();
        ASSERT_EQ(seams.messenger.shown.size(), 1);
        // The message has been through userErrorText, so the stock shortage appears without its
        // "Exception: " prefix.
        EXPECT_EQ(seams.messenger.shown[0].text, userErrorText(text));
        EXPECT_EQ(seams.messenger.shown[0].tone, MessageTone::error);
        EXPECT_EQ(seams.messenger.shown[0].durationMs, 4000);
    }
}

namespace {
// A panel whose way back to sign-in fails.
class SignInNavigationFails : public FakePanelApi {
public:
    QCoro::Task<> navigateToLoginAfterSessionExpired() override
    {
        // Called so that the base class still counts the call, which the test checks; the task it
        // returns is dropped.
        FakePanelApi::navigateToLoginAfterSessionExpired();
        // The lambda captures nothing, so the coroutine does not rely on the closure, which is
        // gone once this statement ends.
        return []() -> QCoro::Task<> {
            // Suspending first makes the failure arrive while the caller is awaiting the task, not
            // during the call itself.
            co_await sleepFor(1);
            throwError(MessageException(QStringLiteral("navigator gone")));
        }();
    }
};
} // namespace

TEST(ErrorFunnel, AFailingSignInNavigationStillEndsQuietly)
{
    RecordingSeams seams;
    SignInNavigationFails api;
    auto funnelled = testutil::run(funnelError(api, std::make_exception_ptr(MessageException(QStringLiteral("HTTP 401")))));
    ASSERT_TRUE(testutil::finish(funnelled));
    ASSERT_FALSE(funnelled->error) << funnelled->errorText().toStdString();
    // There are two layers of optional: the outer one is set because funnelError returned
    // normally, and the inner one is empty because no text is left for the caller to show.
    ASSERT_TRUE(funnelled->value.has_value());
    EXPECT_FALSE(funnelled->value->has_value());
    EXPECT_EQ(api.callCount(QStringLiteral("navigateToLoginAfterSessionExpired")), 1);

    // The same failure by way of the view model: neither the lost session nor the broken
    // navigation may turn into a message.
    PanelViewModel model(&api);
    auto reported = testutil::runVoid(model.reportFailure(std::make_exception_ptr(MessageException(QStringLiteral("Unauthorized")))));
    ASSERT_TRUE(testutil::finish(reported));
    EXPECT_TRUE(seams.messenger.shown.isEmpty());
}

TEST(PanelViewModelBase, NothingHappensOnceThePageIsGone)
{
    RecordingSeams seams;
    FakePanelApi api;
    PanelViewModel model(&api);
    int changes = 0;
    QObject::connect(&model, &PanelViewModel::stateChanged, [&changes] { ++changes; });
    int applied = 0;
    // With true the change is applied within the call and stateChanged is emitted once; with
    // false, below, it has to wait.
    model.safeSetState([&applied] { ++applied; }, true);
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(changes, 1);
    // After the next frame: dropped when the page goes in between.
    model.safeSetState([&applied] { ++applied; }, false);
    EXPECT_EQ(applied, 1);
    // Detaching while the second change is still pending is the case under test.
    model.detach();
    // The condition cannot become true, so this simply lets events run until the timeout, giving
    // the pending change its chance to be applied.
    testutil::waitUntil([] { return false; }, 30);
    EXPECT_EQ(applied, 1);
    // After detach the immediate path is refused as well.
    model.safeSetState([&applied] { ++applied; }, true);
    EXPECT_EQ(applied, 1);
    model.showMessage(QStringLiteral("late"));
    auto done = testutil::runVoid(model.reportFailure(std::make_exception_ptr(MessageException(QStringLiteral("late")))));
    // reportFailure must still run to its end on a detached page, or whoever awaits it would hang;
    // it just shows nothing.
    ASSERT_TRUE(testutil::finish(done));
    EXPECT_TRUE(seams.messenger.shown.isEmpty());
}
