// Messages with arguments in the three languages.
#include "l10n_fixture.h"

#include <functional>

namespace {

// One case: call runs a single message member on the accessor it is given, and the three texts are
// the complete results expected in each language. The what string only labels the trace when a
// check fails.
struct Row {
    const char *what;
    std::function<QString(const AppLocalizations &)> call;
    QString en, zhCN, zhTW;
};

} // namespace

TEST_F(L10nTest, ArgumentMessagesInThreeLanguages)
{
    // Each lambda passes fixed arguments, so the same call can be repeated under every locale.
    // Where a member fills a parameter itself, the lambda passes nothing: requestFailedRetries()
    // still has to show 3, and updateApiNoDownloadLink() has to show macOS.
    const QList<Row> rows{
        {"empty label keeps the template's spaces", [](auto &l) { return l.emptyTip(QString()); },
         " cannot be empty", "不能为空", "不能為空"},
        {"numbers carry no grouping", [](auto &l) { return l.planStockRemaining(1024); },
         "Remaining 1024", "剩余 1024", "剩餘 1024"},
        {"a count of one", [](auto &l) { return l.minutesAgo(1); }, "1 minute ago", "1 分钟前", "1 分鐘前"},
        {"two arguments in order", [](auto &l) { return l.maxLengthTip(QStringLiteral("Name"), 64); },
         "Name must be at most 64 characters", "Name最多64个字符", "Name最多64個字元"},
        {"two numbers around a slash", [](auto &l) { return l.retryWithCount(2, 5); }, "Retry (2/5)", "重试 (2/5)",
         "重試 (2/5)"},
        {"two texts in order",
         [](auto &l) { return l.getSubscribeFailedWithLocalUpdateFailed(QStringLiteral("A"), QStringLiteral("B")); },
         "Failed to get subscription info: A. Local profile update also failed: B", "获取节点信息失败: A，本地配置更新也失败: B",
         "獲取節點信息失敗: A，本地配置更新也失敗: B"},
        {"member supplies 3", [](auto &l) { return l.requestFailedRetries(); }, "Request failed, retried 3 times",
         "请求失败，已重试3次", "請求失敗，已重試3次"},
        {"member supplies the platform", [](auto &l) { return l.updateApiNoDownloadLink(); },
         "Update API did not provide download link for macOS platform", "更新接口未提供macOS平台的下载链接",
         "更新接口未提供macOS平台的下載鏈接"},
        {"quotes differ by language", [](auto &l) { return l.landingProxyDeleteConfirm(QStringLiteral("HK 1")); },
         "Are you sure you want to delete \"HK 1\"?", "确定要删除 \"HK 1\" 吗？", "確定要刪除「HK 1」嗎？"},
        {"corner brackets", [](auto &l) { return l.campusOperatorSwitchAppliedLater(QStringLiteral("Line 1")); },
         "Switched to \"Line 1\". It will apply after enabling campus mode.", "已切换为「Line 1」，开启穿透模式后生效",
         "已切換為「Line 1」，開啟穿透模式後生效"},
        {"traditional keeps the simplified text", [](auto &l) { return l.invalidPolicy(QStringLiteral("P")); },
         "P is an invalid policy", "P 是一个无效的策略", "P 是一个无效的策略"},
        {"full-width colon", [](auto &l) { return l.checkUpdateProcessFailed(QStringLiteral("e")); },
         "Failed to process update information: e", "处理更新信息失败：e", "處理更新資訊失敗：e"},
        {"latin s kept", [](auto &l) { return l.iHavePaidCountdown(5); }, "I have paid (5s)", "我已支付 (5s)",
         "我已支付 (5s)"},
        {"negative numbers plain", [](auto &l) { return l.serverErrorWithStatus(-1); }, "Server error (-1)",
         "服务器错误 (-1)", "服務器錯誤 (-1)"},
        {"inserted text is not re-read as a placeholder", [](auto &l) { return l.refreshFailed(QStringLiteral("{error}")); },
         "Refresh failed: {error}", "刷新失败: {error}", "刷新失敗: {error}"},
    };
    // The accessor is fetched once, before any locale is loaded. The rows therefore also check
    // that this one reference gives the texts of whichever locale loadName() loaded last.
    const AppLocalizations &l = appLocalizations();
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        // The fr pair reuses the English text, because that locale has to fall back to English. It
        // comes last, straight after zh_TW, so Traditional text left over from the previous load
        // would show up as a mismatch.
        for (const auto &[locale, expected] : {std::pair{QStringLiteral("en"), row.en},
                                               std::pair{QStringLiteral("zh_CN"), row.zhCN},
                                               std::pair{QStringLiteral("zh_TW"), row.zhTW},
                                               std::pair{QStringLiteral("fr"), row.en}}) {
            loadName(locale);
            EXPECT_EQ(row.call(l), expected) << locale.toStdString();
        }
    }
}

// The caller passes no app name, yet the name has to appear inside the third step. The English
// text is read before this test loads a locale, the Chinese one after zh_CN is loaded.
TEST_F(L10nTest, LocationGuideNamesTheApp)
{
    const QString en = appLocalizations().locationPermissionGuide();
    EXPECT_TRUE(en.startsWith(QStringLiteral("1. Open System Settings > Privacy & Security\n2. Choose Location Services\n")));
    // The two line breaks at the end pin the blank line that separates the numbered steps from the
    // text after them.
    EXPECT_TRUE(en.contains(QStringLiteral("3. Find and check Dravik in the right list\n\n")));
    loadName(QStringLiteral("zh_CN"));
    EXPECT_TRUE(appLocalizations().locationPermissionGuide().contains(QStringLiteral("找到并勾选 Dravik\n\n")));
}
