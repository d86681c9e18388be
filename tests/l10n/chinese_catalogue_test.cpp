// Writing rules of the Chinese catalogues that screens and callers rely on.
#include "l10n_fixture.h"

#include "foundation/errors.h"
#include "l10n/error_texts.h"
#include "l10n/l10n_labels.h"

#include <QRegularExpression>

namespace {

const QStringList chinese{QStringLiteral("zh_CN"), QStringLiteral("zh_TW")};

// Reads the catalogue directly, so the result does not depend on the locale loaded. A missing
// catalogue, a missing key and a message with arguments all give an empty string. The result of
// build({}) is dereferenced only once the entry is known to take no arguments.
QString text(const QString &code, const QString &key)
{
    const auto catalogue = intl::findExact(code);
    const auto *entry = catalogue ? catalogue->find(key) : nullptr;
    return entry && !entry->takesArguments() ? *entry->build({}) : QString();
}

// Keys whose messages take no arguments, judged by the English catalogue and the parameter table.
// These are the keys text() can answer for, and the English catalogue must exist because it is
// dereferenced directly.
QStringList plainKeys()
{
    QStringList keys;
    for (const auto &key : intl::findExact(QStringLiteral("en"))->keys()) {
        if (!intl::messageParameters().contains(key))
            keys.append(key);
    }
    return keys;
}

} // namespace

// Most rules here compare a property of the text with membership in a key list, so they work in
// both directions. "connecting" must end in three full stops because it is listed in progress, and
// a text with that ending whose key is not listed fails as well. A new or reworded text may
// therefore need its key added to a list or removed from one.
TEST_F(L10nTest, ChineseCataloguesFollowTheWritingRules)
{
    // In both Chinese catalogues these keys must carry exactly the English text. The loop then
    // moves on, so the punctuation and Han rules are not applied to them.
    const QStringList stayEnglish{"en", "fallback", "matchTarget", "url", "ja", "ko", "ru", "vi"};
    const QStringList progress{"checkingEligibility", "checkingSubscription", "checkpaymentstatus", "connecting",
                               "gettingPlanInfo",     "loading",              "loadingConfig",      "pleaseWait",
                               "testingNodeLatency",  "updateNodeSubscription", "verifying"};
    // Labels a date or an error detail follows directly.
    const QStringList colonLabels{"createTime", "paidTime", "failedGetOrderInfo", "failedGetPaymentMethod",
                                  "openPaymentPageFailed"};
    // These end in the full-width colon U+FF1A, while colonLabels end in the ASCII colon. The two
    // endings are checked separately, so a key belongs in one list at most.
    const QStringList headings{"errorDetails", "stackTraceLabel"};
    const QStringList withLineBreak{"checkinDesc", "landingProxyInfo"};
    static const QRegularExpression hanCharacter(QStringLiteral("\\p{Han}"));

    for (const auto &code : chinese) {
        for (const auto &key : plainKeys()) {
            SCOPED_TRACE((code + QLatin1Char('/') + key).toStdString());
            const QString t = text(code, key);
            // text() gives an empty string for a missing entry too, so this stops the test on a
            // gap before the style rules are applied to nothing.
            ASSERT_FALSE(t.isEmpty());
            EXPECT_EQ(t, t.trimmed()) << "no text begins or ends with white space";
            if (stayEnglish.contains(key)) {
                EXPECT_EQ(t, text(QStringLiteral("en"), key));
                continue;
            }
            EXPECT_EQ(t.endsWith(QLatin1String("...")), progress.contains(key));
            // With the trimming rule above, such a label ends exactly at its colon. The English
            // createTime, "Create time: ", keeps a trailing space, which the Chinese "创建时间:" may
            // not have.
            EXPECT_EQ(t.endsWith(QLatin1Char(':')), colonLabels.contains(key));
            EXPECT_EQ(t.endsWith(QChar(0xFF1A)), headings.contains(key));
            EXPECT_EQ(t.contains(QLatin1Char('\n')), withLineBreak.contains(key));
            EXPECT_FALSE(t.contains(QChar(0x2026))) << "an ellipsis is three full stops";
            EXPECT_FALSE(t.contains(QStringLiteral("，")) && t.contains(QLatin1Char(','))) << "one kind of comma per text";
            // These keys are excused only from containing a Han character; every rule above still
            // applies to them.
            if (key != QLatin1String("zh_CN") && key != QLatin1String("zh_TW") && key != QLatin1String("zhCN"))
                EXPECT_TRUE(t.contains(hanCharacter));
        }
    }
}

TEST_F(L10nTest, GeneralFailureTextsTakeACauseWithoutDoubledColon)
{
    // Callers append ": " and the cause to an operation's general text, so such
    // a text must not end in a colon of its own in any language.
    for (const auto &code : availableCatalogues()) {
        for (const auto &key : plainKeys()) {
            // The suffix match is case-sensitive and looks only at the end of the key, so
            // failedGetOrderInfo is not selected. openPaymentPageFailed is left out because its
            // Chinese text is a label that has to end in a colon.
            if (!key.endsWith(QLatin1String("Failed")) || key == QLatin1String("openPaymentPageFailed"))
                continue;
            const QString t = text(code, key);
            EXPECT_FALSE(t.endsWith(QLatin1Char(':')) || t.endsWith(QChar(0xFF1A))) << (code + QLatin1Char('/') + key).toStdString();
        }
    }
    loadName(QStringLiteral("zh_TW"));
    // Joins the parts as a caller would: the general text, then ": ", then the cause. The result
    // has exactly one colon.
    EXPECT_EQ(appLocalizations().checkOrderStatusFailed() + QStringLiteral(": ") + QStringLiteral("超時"),
              QStringLiteral("檢查訂單狀態失敗: 超時"));
}

TEST_F(L10nTest, TraditionalKeepsSomeSimplifiedTexts)
{
    // The two catalogues are compared with each other here, so changing one side alone fails. The
    // check below pins the wording of networkException itself.
    for (const char *key : {"networkException", "unknownNetworkError", "zh_CN"})
        EXPECT_EQ(text(QStringLiteral("zh_TW"), QString::fromUtf8(key)), text(QStringLiteral("zh_CN"), QString::fromUtf8(key))) << key;
    EXPECT_EQ(text(QStringLiteral("zh_TW"), QStringLiteral("networkException")), QStringLiteral("网络异常，请检查连接后重试"));
    loadName(QStringLiteral("zh_TW"));
    // A receive timeout maps to the unknown network error. With zh_TW loaded the user still gets
    // the Simplified wording, because the Traditional catalogue holds that same text for the key.
    EXPECT_EQ(userFacingErrorMessage(std::make_exception_ptr(HttpError(HttpError::Kind::receiveTimeout)), appLocalizations()),
              QStringLiteral("未知网络错误"));
}

TEST_F(L10nTest, MainScreensReadTheirChineseTexts)
{
    struct Row {
        const char *key, *zhCN, *zhTW;
    };
    // Traditional is not a character-by-character conversion of Simplified: pleaseInputEmail asks
    // for a valid address only in Traditional, and login is written 登錄 in one text and 登入 in
    // another. The key need not describe the text either, as "disconnecting" holds the prompt to
    // click to disconnect and so has no trailing dots.
    const Row rows[] = {
        {"openConnect", "点击连接", "點擊連接"},
        {"disconnecting", "点击断开", "點擊斷開"},
        {"connecting", "连接中...", "連接中..."},
        {"loginFailed", "登录失败", "登錄失敗"},
        {"loginStatusExpired", "登录状态已过期，请重新登录", "登入狀態已過期，請重新登入"},
        {"cannotConnectToServer", "无法连接到服务器，请检查网络", "無法連接到伺服器，請檢查網路"},
        {"pleaseInputEmail", "请输入邮箱地址", "請輸入有效的郵箱地址"},
        {"createTime", "创建时间:", "創建時間:"},
        {"checkinDesc", "点击下方按钮完成今日签到，\n可获得随机流量奖励！", "點擊下方按鈕完成今日簽到，\n可獲得隨機流量獎勵！"},
        {"Onlinedevices", "在线设备", "在線設備"},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(text(QStringLiteral("zh_CN"), QString::fromUtf8(row.key)), QString::fromUtf8(row.zhCN)) << row.key;
        EXPECT_EQ(text(QStringLiteral("zh_TW"), QString::fromUtf8(row.key)), QString::fromUtf8(row.zhTW)) << row.key;
    }
}

TEST_F(L10nTest, LabelsFollowTheLanguageLoaded)
{
    // The labels are looked up again on each call, so calling this after another loadName() shows
    // whether they follow the new language.
    const auto labels = [] {
        QStringList out;
        for (const char *setting : {"en", "ja", "ko", "ru", "vi", "zh_CN", "zh_TW"})
            out.append(LocaleL10n::label(*getLocaleForString(QString::fromUtf8(setting))));
        return out;
    };
    loadName(QStringLiteral("zh_CN"));
    // The extra parentheses keep the commas of the braced list from being read as separate macro
    // arguments.
    EXPECT_EQ(labels(), (QStringList{"English", "日本語", "한국어", "Русский", "Tiếng Việt", "中文简体", "中文繁体"}));
    EXPECT_EQ(PageLabelL10n::label(PageLabel::dashboard), QStringLiteral("首页"));
    loadName(QStringLiteral("zh_TW"));
    // Compared with the list under zh_CN, only the name of Simplified Chinese changes, from 中文简体
    // to 簡體中文. The other six labels stay the same.
    EXPECT_EQ(labels(), (QStringList{"English", "日本語", "한국어", "Русский", "Tiếng Việt", "簡體中文", "中文繁體"}));
    // The sign-in menu looks the language up by its locale name instead.
    EXPECT_EQ(lookupWithoutKey(QStringLiteral("zh_CN")), QStringLiteral("中文简体"));
    EXPECT_EQ(PageLabelL10n::label(PageLabel::dashboard), QStringLiteral("首頁"));
}
