// The knowledge centre and article models over the hand-settled fake panel:
// the language sent, relative times, category and article rows in the
// panel's order (under QAbstractItemModelTester), what the page shows in
// which state, overlapping fetches, the sheet's refresh flag, a page that
// went away, and which links open.
#include "pages/knowledge/knowledge_models.h"
#include "l10n/l10n.h"
#include "pages/knowledge/knowledge_rules.h"
#include "support/fake_clock.h"
#include "support/panel/fake_panel_api.h"
#include "support/panel/recording_seams.h"
#include "support/test_util.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QDateTime>

#include <gtest/gtest.h>

namespace {

// Runs out its whole limit, since the condition never holds. The model tests need it on both sides
// of an answer: before, so that the fetch is pending, and after, so that the model has taken the
// answer in.
void settleKnowledge() { testutil::waitUntil([] { return false; }, 10); }

// Sets the interface language the pages read for the test's lifetime.
struct KnowledgeLocale {
    explicit KnowledgeLocale(std::optional<QString> locale)
    {
        // The reader keeps its own copy of the locale, so it does not refer back to this object.
        knowledge::setLocaleReader([locale]() { return locale; });
    }
    // Clears the reader instead of putting an earlier one back. When a test makes its own guard
    // over the fixture's, the end of the inner one leaves no reader set at all.
    ~KnowledgeLocale() { knowledge::setLocaleReader({}); }
};

// An answer with uneven parts: the keys are not in alphabetical order, so a sorted list would
// show; one id is a string; one article has no time; "Apps" is an empty list; and "Broken" is not
// a list, so it must give no category.
const QString kKnowledgeList = QStringLiteral(R"({"data": {
    "Start here": [{"id": 7, "title": "Install", "updated_at": 1699999000}, {"id": "8", "title": "Sign in"}],
    "Apps": [],
    "Broken": "not a list",
    "Advanced": [{"id": 9, "title": "Rules", "updated_at": 1690000000}]}})");

} // namespace

TEST(KnowledgeRules, LanguageCodes)
{
    // The region matters for Chinese only: zh_TW and zh_Hant_TW give zh-TW while zh and zh_CN give
    // zh-CN, but en and en_GB both give en-US, and iw and iw_IL both give he. No locale, or one
    // that cannot be matched such as a_b_c_d, ends at zh-CN.
    const struct {
        std::optional<QString> locale;
        const char *code;
    } cases[] = {
        {std::nullopt, "zh-CN"}, {QStringLiteral("zh_TW"), "zh-TW"}, {QStringLiteral("zh_CN"), "zh-CN"}, {QStringLiteral("zh"), "zh-CN"},
        {QStringLiteral("zh_Hant_TW"), "zh-TW"}, {QStringLiteral("vi"), "vi-VN"}, {QStringLiteral("en"), "en-US"}, {QStringLiteral("iw"), "he"},
        {QStringLiteral("ja"), "ja-JP"}, {QStringLiteral("ko_KR"), "ko-KR"}, {QStringLiteral("ru"), "ru-RU"}, {QStringLiteral("en_GB"), "en-US"},
        {QStringLiteral("iw_IL"), "he"}, {QStringLiteral("a_b_c_d"), "zh-CN"}, {QStringLiteral(""), "zh-CN"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(knowledge::languageCode(c.locale), QString::fromLatin1(c.code)) << c.locale.value_or(QStringLiteral("<none>")).toStdString();
}

TEST(KnowledgeRules, DefaultAsksInTheLanguageTheInterfaceShows)
{
    {
        // This reader answers that no language was chosen, so the result has to come from the
        // localizations loaded in the loop.
        KnowledgeLocale none{std::nullopt};
        // The loaded locale is cut to the language that is really shown: ja_JP gives ja, zh_TW
        // keeps its region, and fr_FR falls back to en.
        const struct {
            const char *loaded;
            const char *shown;
        } cases[] = {{"en_US", "en"}, {"ja_JP", "ja"}, {"ru", "ru"}, {"zh_TW", "zh_TW"}, {"fr_FR", "en"}};
        for (const auto &c : cases) {
            AppLocalizations::load(LocaleId::fromName(QString::fromLatin1(c.loaded)));
            EXPECT_EQ(knowledge::interfaceLanguage(), QString::fromLatin1(c.shown)) << c.loaded;
        }
    }
    // A chosen language is asked for as chosen.
    KnowledgeLocale chosen{QStringLiteral("zh_TW")};
    // English is loaded on purpose, so that zh_TW below can come only from the chosen language.
    AppLocalizations::load(LocaleId::fromName(QStringLiteral("en_US")));
    EXPECT_EQ(knowledge::interfaceLanguage(), QStringLiteral("zh_TW"));
}

TEST(KnowledgeRules, RelativeTimes)
{
    const qint64 now = 1'700'000'000'000LL;
    // articleAge() takes now in milliseconds, while the panel's update times are normally in
    // seconds; the cases are built from this value.
    const qint64 nowS = now / 1000;
    // Counts are cut, not rounded: 86400 - 1 = 86399 seconds is 23.99 hours and reads as 23 hours,
    // still short of a day. The milliseconds case is 1699992800000, large enough to be told from
    // seconds, and comes out as 2 hours like its value in seconds would.
    const struct {
        qint64 updatedAt;
        knowledge::Age::Unit unit;
        qint64 count;
    } cases[] = {
        {nowS - 59 * 60, knowledge::Age::Minutes, 59},
        {nowS - 5 * 3600, knowledge::Age::Hours, 5},
        {nowS - 6 * 86400, knowledge::Age::Days, 6},
        {nowS - (86400 - 1), knowledge::Age::Hours, 23},
        {(nowS - 2 * 3600) * 1000, knowledge::Age::Hours, 2}, // milliseconds
        {nowS + 3600, knowledge::Age::Minutes, 0},            // a future time counts as now
    };
    for (const auto &c : cases) {
        const knowledge::Age age = knowledge::articleAge(now, c.updatedAt);
        EXPECT_EQ(age.unit, c.unit) << c.updatedAt;
        EXPECT_EQ(age.count, c.count) << c.updatedAt;
    }
    // Six days still counted in days above; eight days are past the limit and give a calendar date
    // in place of a count.
    const qint64 eightDays = nowS - 8 * 86400;
    const knowledge::Age old = knowledge::articleAge(now, eightDays);
    EXPECT_EQ(old.unit, knowledge::Age::Date);
    EXPECT_EQ(old.date, QDateTime::fromSecsSinceEpoch(eightDays).toString(QStringLiteral("yyyy-MM-dd")));
    EXPECT_EQ(knowledge::articleAgeText(now, nowS - 59 * 60), QStringLiteral("59 minutes ago"));
    EXPECT_EQ(knowledge::articleAgeText(now, nowS - 5 * 3600), QStringLiteral("5 hours ago"));
    EXPECT_EQ(knowledge::articleAgeText(now, nowS - 6 * 86400), QStringLiteral("6 days ago"));
    // For an old article the text is the bare date, with no "ago" around it.
    EXPECT_EQ(knowledge::articleAgeText(now, eightDays), old.date);
    // This text takes no current time: it is the full local date with hours and minutes, whatever
    // the article's age.
    EXPECT_EQ(knowledge::articleDateText(1700000000), QDateTime::fromSecsSinceEpoch(1700000000).toString(QStringLiteral("yyyy-MM-dd HH:mm")));
}

// The order of the members matters. The model points to api and the tester to the model's
// categories, so each is declared after what it uses and destroyed before it.
class KnowledgeCentre : public ::testing::Test {
protected:
    FakeClock clock;
    FakePanelApi api;
    KnowledgeLocale locale{std::nullopt};
    std::unique_ptr<KnowledgeListModel> model = std::make_unique<KnowledgeListModel>(&api, nullptr);
    // Watches the category model through every test of this fixture; in Fatal mode a broken model
    // rule, such as rows changed without their signals, ends the run at once.
    QAbstractItemModelTester tester{model->categories(), QAbstractItemModelTester::FailureReportingMode::Fatal};

    // Answers one pending list fetch; nth picks among several, 0 being the oldest. The result says
    // whether the answer was delivered, and the tests assert it so that they do not go on with a
    // fetch that was never sent.
    bool complete(const QString &json, int nth = 0)
    {
        settleKnowledge();
        const bool done = api.completeJsonText(QStringLiteral("fetchKnowledgeList"), json, nth);
        settleKnowledge();
        return done;
    }
};

TEST_F(KnowledgeCentre, CategoriesAndArticlesInAnswerOrderWithCounts)
{
    // No language chosen, an English system: the interface shows English,
    // and the articles are asked for in English.
    AppLocalizations::load(LocaleId::fromName(QStringLiteral("en_US")));
    // The model counts as loading before start() is called, so a page has no moment in which it
    // looks empty.
    EXPECT_TRUE(model->loading());
    model->start();
    // A second start() must not fetch again; the call count of 1 below checks this.
    model->start();
    settleKnowledge();
    ASSERT_EQ(api.callCount(QStringLiteral("fetchKnowledgeList")), 1);
    EXPECT_EQ(api.args(QStringLiteral("fetchKnowledgeList")), QVariantList{QStringLiteral("en-US")});
    ASSERT_TRUE(complete(kKnowledgeList));

    EXPECT_FALSE(model->loading());
    EXPECT_FALSE(model->hasError());
    EXPECT_FALSE(model->empty());
    KnowledgeCategoryModel *categories = model->categories();
    // Four keys came in and three rows remain: "Broken" is dropped for not holding a list, while
    // "Apps" is kept with a count of 0.
    ASSERT_EQ(categories->rowCount(), 3);
    const QStringList names{QStringLiteral("Start here"), QStringLiteral("Apps"), QStringLiteral("Advanced")};
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(categories->index(row).data(KnowledgeCategoryModel::NameRole).toString(), names[row]);
    EXPECT_EQ(categories->index(0).data(KnowledgeCategoryModel::CountRole).toInt(), 2);
    EXPECT_EQ(categories->index(1).data(KnowledgeCategoryModel::CountRole).toInt(), 0);

    KnowledgeArticleModel *start = categories->articlesAt(0);
    ASSERT_NE(start, nullptr);
    // The articles are a model of their own for each category, which the fixture's tester does not
    // cover.
    QAbstractItemModelTester articleTester(start, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(start->rowCount(), 2);
    EXPECT_EQ(start->index(0).data(KnowledgeArticleModel::IdRole).toLongLong(), 7);
    EXPECT_EQ(start->index(0).data(KnowledgeArticleModel::TitleRole).toString(), QStringLiteral("Install"));
    EXPECT_TRUE(start->index(0).data(KnowledgeArticleModel::HasTimeRole).toBool());
    // The article's time is 1699999000, so this text needs a fake clock that starts 960 to 1019
    // seconds after it. At 1700000000 the gap is 1000 seconds, 16.7 minutes, cut to 16.
    EXPECT_EQ(start->index(0).data(KnowledgeArticleModel::TimeTextRole).toString(), QStringLiteral("16 minutes ago"));
    // The second id arrived as the string "8" and still reads as a number.
    EXPECT_EQ(start->index(1).data(KnowledgeArticleModel::IdRole).toLongLong(), 8);
    // Without updated_at the row says that it has no time, and its text is empty instead of an age
    // counted from zero.
    EXPECT_FALSE(start->index(1).data(KnowledgeArticleModel::HasTimeRole).toBool());
    EXPECT_EQ(start->index(1).data(KnowledgeArticleModel::TimeTextRole).toString(), QString());
}

TEST_F(KnowledgeCentre, EmptyMapOrListShowsNoKnowledge)
{
    // Three shapes of no articles: an empty map, an empty list where a map is usual, and an answer
    // without data. None of them is an error.
    for (const char *answer : {R"({"data": {}})", R"({"data": []})", R"({})"}) {
        // refresh() fetches without a start() before it, so each turn of the loop has a new fetch
        // to answer.
        model->refresh();
        ASSERT_TRUE(complete(QString::fromLatin1(answer))) << answer;
        EXPECT_FALSE(model->loading()) << answer;
        EXPECT_FALSE(model->hasError()) << answer;
        EXPECT_TRUE(model->empty()) << answer;
        EXPECT_EQ(model->categories()->rowCount(), 0) << answer;
    }
}

TEST_F(KnowledgeCentre, AJapaneseInterfaceAsksForTheArticlesFiledUnderJaJP)
{
    // the servers list only the articles of the language asked, and their
    // articles are filed under region codes
    KnowledgeLocale japanese(QStringLiteral("ja"));
    // The guard above was made after the fixture's, so its reader is the one in force when the
    // fetch picks its language.
    model->start();
    settleKnowledge();
    EXPECT_EQ(api.args(QStringLiteral("fetchKnowledgeList")), QVariantList{QStringLiteral("ja-JP")});
    ASSERT_TRUE(complete(QStringLiteral(R"({"data": {"ガイド": [{"id": 3, "title": "設定", "language": "ja-JP"}]}})")));
    EXPECT_FALSE(model->empty());
    ASSERT_EQ(model->categories()->rowCount(), 1);
    EXPECT_EQ(model->categories()->articlesAt(0)->index(0).data(KnowledgeArticleModel::TitleRole).toString(), QStringLiteral("設定"));
}

TEST_F(KnowledgeCentre, FailureShowsTheTextWithoutExceptionAndRetryRecovers)
{
    KnowledgeLocale english(QStringLiteral("en"));
    model->start();
    ASSERT_TRUE(complete(kKnowledgeList));
    model->refresh();
    settleKnowledge();
    // Loading shows again although rows from the first answer are still there.
    EXPECT_TRUE(model->loading());
    EXPECT_FALSE(model->hasError());
    // The index 1 asks for the arguments of the second call, which shows that the refresh sends
    // the language as well.
    EXPECT_EQ(api.args(QStringLiteral("fetchKnowledgeList"), 1), QVariantList{QStringLiteral("en-US")});
    ASSERT_TRUE(api.fail(QStringLiteral("fetchKnowledgeList"), QStringLiteral("Exception: Failed to get knowledge list: HTTP 500")));
    settleKnowledge();
    EXPECT_FALSE(model->loading());
    EXPECT_TRUE(model->hasError());
    // Only the leading "Exception: " is cut; the later colon and the HTTP code stay.
    EXPECT_EQ(model->errorText(), QStringLiteral("Failed to get knowledge list: HTTP 500"));
    // The earlier list stays behind the error.
    EXPECT_EQ(model->categories()->rowCount(), 3);

    model->refresh();
    settleKnowledge();
    EXPECT_TRUE(model->loading());
    // The error goes when the retry starts, not when it succeeds.
    EXPECT_FALSE(model->hasError());
    ASSERT_TRUE(complete(QStringLiteral(R"({"data": {"Only": [{"id": 1, "title": "One"}]}})")));
    EXPECT_FALSE(model->hasError());
    // The new answer replaces the old rows: 1 category, not 3 + 1.
    EXPECT_EQ(model->categories()->rowCount(), 1);
}

TEST_F(KnowledgeCentre, TheLatestStartedFetchWins)
{
    model->start();
    // A plain refresh() does not wait for the running fetch or give way to it, so two are pending
    // at once. sheetRefresh(), in contrast, turns down a second call.
    model->refresh();
    settleKnowledge();
    ASSERT_EQ(api.pendingCount(QStringLiteral("fetchKnowledgeList")), 2);
    // The second answers first; the first one's later answer is dropped.
    ASSERT_TRUE(complete(QStringLiteral(R"({"data": {"New": []}})"), 1));
    // The newest fetch alone decides the loading state; the older one is still pending here.
    EXPECT_FALSE(model->loading());
    // Only the first fetch is left, so it is now number 0. Its answer has two categories, so
    // taking it by mistake would change both the count and the name below.
    ASSERT_TRUE(complete(QStringLiteral(R"({"data": {"Old": [], "Older": []}})"), 0));
    ASSERT_EQ(model->categories()->rowCount(), 1);
    EXPECT_EQ(model->categories()->index(0).data(KnowledgeCategoryModel::NameRole).toString(), QStringLiteral("New"));
}

TEST_F(KnowledgeCentre, ClosingDuringAFetchChangesNothing)
{
    model->start();
    // The fetch has to be on its way before detach(), or there would be no late answer to ignore.
    settleKnowledge();
    int changes = 0;
    QObject::connect(model.get(), &PanelViewModel::stateChanged, [&changes]() { ++changes; });
    model->detach();
    ASSERT_TRUE(complete(kKnowledgeList));
    EXPECT_EQ(changes, 0);
    // The state stays as it was at detach(): still loading and without rows, although the answer
    // was delivered.
    EXPECT_TRUE(model->loading());
    EXPECT_EQ(model->categories()->rowCount(), 0);
    // A page that is gone does not fetch again.
    model->refresh();
    settleKnowledge();
    EXPECT_EQ(api.callCount(QStringLiteral("fetchKnowledgeList")), 1);
    // A detached model also turns down the sheet's refresh, and says so by returning false.
    EXPECT_FALSE(model->sheetRefresh());
}

class KnowledgeArticle : public ::testing::Test {
protected:
    FakeClock clock;
    FakePanelApi api;
    RecordingSeams seams;
    KnowledgeLocale locale{QStringLiteral("zh_TW")};
    // Declared after api, which it points to, so that it is destroyed first.
    std::unique_ptr<KnowledgeDetailModel> model = std::make_unique<KnowledgeDetailModel>(&api, nullptr);

    // Works like the list fixture's helper, but answers the article fetch.
    bool complete(const QString &json, int nth = 0)
    {
        settleKnowledge();
        const bool done = api.completeJsonText(QStringLiteral("fetchKnowledgeDetail"), json, nth);
        settleKnowledge();
        return done;
    }
};

TEST_F(KnowledgeArticle, FetchesTheArticleInTheChosenLanguage)
{
    // The id has to be set before start(), because the fetch sends it.
    model->setKnowledgeId(42);
    model->start();
    settleKnowledge();
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    // The id is compared as a 64-bit number.
    ASSERT_EQ(api.args(QStringLiteral("fetchKnowledgeDetail")), (QVariantList{qint64(42), QStringLiteral("zh-TW")}));
    EXPECT_FALSE(model->hasDetail());
    ASSERT_TRUE(complete(QStringLiteral(R"({"data": {"id": 42, "title": "Install", "category": "Start", "body": "# Hi", "updated_at": 1700000000}})")));
    EXPECT_TRUE(model->hasDetail());
    EXPECT_EQ(model->title(), QStringLiteral("Install"));
    EXPECT_EQ(model->category(), QStringLiteral("Start"));
    EXPECT_EQ(model->body(), QStringLiteral("# Hi"));
    EXPECT_EQ(model->dateText(), QDateTime::fromSecsSinceEpoch(1700000000).toString(QStringLiteral("yyyy-MM-dd HH:mm")));

    // Without an update time the category stands alone.
    model->refresh();
    ASSERT_TRUE(complete(QStringLiteral(R"({"data": {"id": 42, "title": "Install", "category": "Start", "body": ""}})")));
    // The text is empty, not left over from the first answer's time.
    EXPECT_EQ(model->dateText(), QString());
}

TEST_F(KnowledgeArticle, SecondSheetRefreshIsIgnoredUntilTheFirstEnds)
{
    model->start();
    ASSERT_TRUE(complete(QStringLiteral(R"({"data": {"id": 1, "title": "A"}})")));
    // The spy is made after the first load, so it counts only the changes that the sheet's refresh
    // causes.
    QSignalSpy flag(model.get(), &KnowledgePageModel::sheetRefreshingChanged);
    EXPECT_TRUE(model->sheetRefresh());
    EXPECT_TRUE(model->sheetRefreshing());
    EXPECT_FALSE(model->sheetRefresh());
    settleKnowledge();
    // The refused call sent nothing: one fetch is pending, not two.
    EXPECT_EQ(api.pendingCount(QStringLiteral("fetchKnowledgeDetail")), 1);
    ASSERT_TRUE(api.fail(QStringLiteral("fetchKnowledgeDetail"), QStringLiteral("Failed to get knowledge detail")));
    settleKnowledge();
    // A failed fetch lowers the flag too; otherwise the sheet could not refresh again after an
    // error.
    EXPECT_FALSE(model->sheetRefreshing());
    // One change up and one down; the refused call in between emitted nothing.
    EXPECT_EQ(flag.count(), 2);
    // A failure after a success shows the error, not the earlier article.
    EXPECT_TRUE(model->hasError());
    // With the flag down again the next refresh is accepted, even from the error state.
    EXPECT_TRUE(model->sheetRefresh());
}

TEST_F(KnowledgeArticle, OnlyWebAndMailLinksOpen)
{
    // Only http, https and mailto pass. An address without a scheme, such as a section mark or a
    // relative path, is refused, and so are script, file and app schemes.
    const struct {
        QVariant address;
        bool opens;
    } cases[] = {
        {QVariant(), false},
        {QString(), false},
        {QStringLiteral("#section"), false},
        {QStringLiteral("guide/install.html"), false},
        {QStringLiteral("https://x.test/a?b=1"), true},
        {QStringLiteral("http://x.test"), true},
        {QStringLiteral("mailto:help@x.test"), true},
        {QStringLiteral("javascript:alert(1)"), false},
        {QStringLiteral("file:///etc/passwd"), false},
        {QStringLiteral("x-app://open"), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(model->openLink(c.address), c.opens) << c.address.toString().toStdString();
    // Refused addresses never reach the opener: it saw just the three accepted ones, in the order
    // of the table, so the mail link is at index 2.
    ASSERT_EQ(seams.urlOpener.opened.size(), 3);
    EXPECT_EQ(seams.urlOpener.opened[2], QUrl(QStringLiteral("mailto:help@x.test")));
    // The system could not open it: nothing is shown, false.
    seams.urlOpener.accept = false;
    EXPECT_FALSE(model->openLink(QStringLiteral("https://x.test")));
}
