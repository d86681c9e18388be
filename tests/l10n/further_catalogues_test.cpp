// The Japanese, Korean, Russian and Vietnamese catalogues: their scripts,
// the texts they hold to the character, plural choice and argument order.
#include "l10n_fixture.h"

#include <QRegularExpression>

using namespace intl;

namespace {

// The further catalogues this program carries.
const QStringList further{QStringLiteral("ja"), QStringLiteral("ko"), QStringLiteral("ru"), QStringLiteral("vi")};

// Looks an entry up in one catalogue without loading a locale. The result is null when the
// catalogue does not exist, so tests that read optional data assert on it before using it.
const MessageEntry *entryOf(const QString &code, const QString &key)
{
    const auto catalogue = findExact(code);
    return catalogue ? catalogue->find(key) : nullptr;
}

// Every text an entry can give, placeholders unfilled: one, or one per plural form.
QStringList textsOf(const MessageEntry &entry)
{
    if (!entry.isPlural())
        return {entry.templateText()};
    QStringList out;
    for (const auto form : entry.pluralForms())
        out.append(entry.templateText(form));
    return out;
}

// One text pinned for a catalogue code and key, compared in full with placeholders unfilled. For a
// plural message, text is its "many" form.
struct FixedText {
    const char *language, *key, *text;
};

const FixedText fixedTexts[] = {
#include "fixed_texts.inc"
};

} // namespace

TEST_F(L10nTest, FurtherCataloguesAreCarried)
{
    // The lists must match in order as well as content, so a catalogue added on one side only, or
    // listed in a different place, fails.
    EXPECT_EQ(availableCatalogues(), catalogueCodes());
    for (const auto &code : further) {
        // The assertion also protects the next line, which dereferences the catalogue without a
        // check of its own.
        ASSERT_TRUE(messagesExistFor(code)) << code.toStdString();
        EXPECT_EQ(findExact(code)->keys(), findExact(QStringLiteral("en"))->keys()) << code.toStdString();
    }
}

// A text copied over from English should not pass as translated. Japanese, Korean and Russian
// texts must contain a character of their own script. Vietnamese is written in Latin letters, so
// its texts are compared with the English ones instead.
TEST_F(L10nTest, EachCatalogueIsWrittenInItsOwnScript)
{
    // Names that stay in Latin letters, and the texts every language may share.
    const QStringList allowed{"TUN", "URL", "MATCH-TARGET", "User-Agent", "Fallback", "OK", "Email", "IPCIDR"};
    // These keys name languages, and such a name may be written in the script of the language it
    // names: "ko" is 한국어 in every catalogue. They are therefore skipped.
    const QStringList languageNames{"en", "ja", "ko", "ru", "vi", "zh_CN", "zh_TW"};
    // One matching character is enough, so texts that mix in Latin names still pass. Japanese
    // accepts kana or Han, since a short label may consist of Han characters alone.
    const QHash<QString, QRegularExpression> script{
        {QStringLiteral("ja"), QRegularExpression(QStringLiteral("[\\p{Hiragana}\\p{Katakana}\\p{Han}]"))},
        {QStringLiteral("ko"), QRegularExpression(QStringLiteral("\\p{Hangul}"))},
        {QStringLiteral("ru"), QRegularExpression(QStringLiteral("\\p{Cyrillic}"))},
    };
    const auto english = findExact(QStringLiteral("en"));
    for (const auto &code : further) {
        const auto catalogue = findExact(code);
        ASSERT_TRUE(catalogue);
        for (const auto &key : catalogue->keys()) {
            if (languageNames.contains(key))
                continue;
            const QString englishText = english->find(key)->templateText();
            for (const auto &text : textsOf(*catalogue->find(key))) {
                SCOPED_TRACE((code + QLatin1Char('/') + key + QStringLiteral(": ") + text).toStdString());
                EXPECT_FALSE(text.isEmpty());
                // Only a whole text equal to a listed name is excused; a longer text that merely
                // contains "URL" must still pass the check below.
                if (allowed.contains(text))
                    continue;
                if (script.contains(code))
                    EXPECT_TRUE(text.contains(script.value(code)));
                else
                    EXPECT_NE(text, englishText);
            }
        }
    }
}

TEST_F(L10nTest, FurtherCataloguesHoldTheirFixedTextsToTheCharacter)
{
    int rows = 0;
    for (const auto &row : fixedTexts) {
        const QString code = QString::fromUtf8(row.language), key = QString::fromUtf8(row.key);
        SCOPED_TRACE((code + QLatin1Char('/') + key).toStdString());
        const auto *entry = entryOf(code, key);
        ASSERT_TRUE(entry);
        // A plural entry has several texts while a row holds one, so the "many" form is the one
        // compared.
        EXPECT_EQ(entry->templateText(entry->isPlural() ? PluralCategory::many : PluralCategory::other),
                  QString::fromUtf8(row.text));
        ++rows;
    }
    // The loop above passes trivially when the included table is empty or cut short, so a minimum
    // is required. With the four further catalogues that is 80 * 4 = 320 rows in total, not
    // counted per language.
    EXPECT_GE(rows, 80 * int(further.size()));
}

// Compares build() with a replacement done by hand, using 503 for each number and an empty string
// for each text. An empty argument must simply vanish and leave the rest of the template
// untouched.
TEST_F(L10nTest, EveryMessageTakesAStatusAndAnEmptyTextInEveryCatalogue)
{
    const auto &params = messageParameters();
    for (const auto &code : availableCatalogues()) {
        const auto catalogue = findExact(code);
        for (auto it = params.begin(); it != params.end(); ++it) {
            SCOPED_TRACE((code + QLatin1Char('/') + it.key()).toStdString());
            const auto *entry = catalogue->find(it.key());
            ASSERT_TRUE(entry);
            MessageArgs args;
            // The entry is called directly, not through its accessor member, so it needs a value
            // for each parameter, including those a member would supply itself.
            for (const auto &param : it.value())
                args.append(param.isNumber ? MessageArg(503) : MessageArg(QString()));
            // The expected text must start from the same plural form that build() picks. In
            // Russian 503 ends in 3 and not in 13, so it takes "few"; in English it takes "other".
            QString expected = entry->templateText(entry->isPlural() ? pluralCategory(code, 503) : PluralCategory::other);
            for (const auto &param : it.value())
                expected.replace(QLatin1Char('{') + param.name + QLatin1Char('}'), param.isNumber ? QStringLiteral("503") : QString());
            EXPECT_EQ(entry->build(args), expected);
        }
        // The comparison above starts from the template itself, so it would also hold for a
        // template that had lost its placeholder. This check requires the number to appear in the
        // finished text.
        const QString status = *catalogue->find(QStringLiteral("serverErrorWithStatus"))->build({503});
        EXPECT_TRUE(status.contains(QStringLiteral("503"))) << status.toStdString();
    }
}

TEST_F(L10nTest, KoreanIsNamedInKoreanEverywhere)
{
    for (const auto &code : availableCatalogues())
        EXPECT_EQ(entryOf(code, QStringLiteral("ko"))->templateText(), QStringLiteral("한국어")) << code.toStdString();
}

// The last digits decide: 1 takes "one" and 2 to 4 take "few", unless the last two digits are 11
// to 14, which take "many" like the remaining whole numbers. So 21 and 101 are "one", 111 and 112
// are "many", and 1004 is "few". A fraction such as 1.5 takes "other", while 1.0 counts as the
// whole number 1.
TEST(PluralCategories, RussianCountsTakeOneFewManyOrOther)
{
    const std::pair<double, PluralCategory> rows[] = {
        {0, PluralCategory::many},   {1, PluralCategory::one},    {2, PluralCategory::few},    {4, PluralCategory::few},
        {5, PluralCategory::many},   {11, PluralCategory::many},  {12, PluralCategory::many},  {14, PluralCategory::many},
        {21, PluralCategory::one},   {22, PluralCategory::few},   {25, PluralCategory::many},  {101, PluralCategory::one},
        {111, PluralCategory::many}, {1.5, PluralCategory::other}, {1.0, PluralCategory::one}, {112, PluralCategory::many},
        {1004, PluralCategory::few},
    };
    for (const auto &[count, category] : rows) {
        EXPECT_EQ(pluralCategory(QStringLiteral("ru"), count), category) << count;
        // A region after the language must not change the category.
        EXPECT_EQ(pluralCategory(QStringLiteral("ru_RU"), count), category) << count;
    }
}

TEST(PluralCategories, EnglishHasOneAndOtherTheAsianLanguagesOther)
{
    for (const double count : {0.0, 1.0, 2.0, 5.0, 21.0, 1.5}) {
        // English uses "one" for exactly 1 and nothing else, so 0, 1.5 and 21 all take "other".
        // Russian differs on 21, which is why it is among the counts.
        EXPECT_EQ(pluralCategory(QStringLiteral("en"), count), count == 1 ? PluralCategory::one : PluralCategory::other) << count;
        for (const char *language : {"ja", "ko", "vi", "zh_CN", "zh_TW", "ko_KR"})
            EXPECT_EQ(pluralCategory(QString::fromUtf8(language), count), PluralCategory::other) << language << count;
    }
}

TEST_F(L10nTest, RussianTimesAndCountsChooseTheirForm)
{
    struct Row {
        const char *key;
        const char *one, *few, *many; // for 1 (and 21), 3, 5
    };
    // The forms are unfilled templates and the count replaces {n} below. In requestFailedRetries
    // the forms for 1 and 5 are both "раз" and only "few" differs, so a mix-up of "one" and "many"
    // does not show in that row.
    const Row rows[] = {
        {"minutesAgo", "{n} минуту назад", "{n} минуты назад", "{n} минут назад"},
        {"hoursAgo", "{n} час назад", "{n} часа назад", "{n} часов назад"},
        {"daysAgo", "{n} день назад", "{n} дня назад", "{n} дней назад"},
        {"monthsAgo", "{n} месяц назад", "{n} месяца назад", "{n} месяцев назад"},
        {"yearsAgo", "{n} год назад", "{n} года назад", "{n} лет назад"},
        {"secondsCount", "{n} секунда", "{n} секунды", "{n} секунд"},
        {"pleaseWaitSeconds", "Пожалуйста, подождите {n} секунду перед обновлением",
         "Пожалуйста, подождите {n} секунды перед обновлением", "Пожалуйста, подождите {n} секунд перед обновлением"},
        {"requestFailedRetries", "Запрос не выполнен, повторено {n} раз", "Запрос не выполнен, повторено {n} раза",
         "Запрос не выполнен, повторено {n} раз"},
    };
    // Without a Russian catalogue entryOf() would give null for these rows, so the test is skipped
    // instead of failing.
    if (!further.contains(QStringLiteral("ru")))
        GTEST_SKIP() << "no Russian catalogue";
    for (const auto &row : rows) {
        const auto *entry = entryOf(QStringLiteral("ru"), QString::fromUtf8(row.key));
        ASSERT_TRUE(entry && entry->isPlural()) << row.key;
        // Builds the message for count and compares it with the given form after putting the same
        // number in place of {n}. Both the choice of form and the inserted digits are checked.
        const auto expect = [&](int count, const char *form) {
            EXPECT_EQ(entry->build({count}), QString::fromUtf8(form).replace(QStringLiteral("{n}"), QString::number(count)))
                << row.key << ' ' << count;
        };
        expect(1, row.one);
        expect(21, row.one);
        expect(2, row.few);
        expect(3, row.few);
        expect(22, row.few);
        expect(5, row.many);
        // 11 ends in 1 but takes "many", unlike 21 above; 0 takes "many" as well.
        expect(11, row.many);
        expect(0, row.many);
    }
    loadName(QStringLiteral("ru_RU"));
    const auto &l = appLocalizations();
    EXPECT_EQ(l.daysAgo(1), QStringLiteral("1 день назад"));
    EXPECT_EQ(l.daysAgo(3), QStringLiteral("3 дня назад"));
    EXPECT_EQ(l.daysAgo(5), QStringLiteral("5 дней назад"));
    EXPECT_EQ(l.daysAgo(21), QStringLiteral("21 день назад"));
    // The member takes no argument and supplies 3 itself, and that number must also drive the
    // plural choice, giving the "few" form "раза".
    EXPECT_EQ(l.requestFailedRetries(), QStringLiteral("Запрос не выполнен, повторено 3 раза"));
}

TEST_F(L10nTest, LocationGuideKeepsItsLinesWithTheAppName)
{
    for (const auto &code : availableCatalogues()) {
        SCOPED_TRACE(code.toStdString());
        loadName(code);
        const QStringList lines = appLocalizations().locationPermissionGuide().split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), 5);
        EXPECT_TRUE(lines.at(0).startsWith(QStringLiteral("1. ")));
        EXPECT_TRUE(lines.at(1).startsWith(QStringLiteral("2. ")));
        EXPECT_TRUE(lines.at(2).startsWith(QStringLiteral("3. ")));
        // The leading space is part of the rule: each translation must set the app name off from
        // the word before it.
        EXPECT_TRUE(lines.at(2).contains(QStringLiteral(" Dravik")));
        EXPECT_TRUE(lines.at(3).isEmpty());
        EXPECT_FALSE(lines.at(4).isEmpty());
    }
}

TEST_F(L10nTest, JapaneseKeepsTheArgumentOrder)
{
    loadName(QStringLiteral("ja_JP"));
    const auto &l = appLocalizations();
    // The label comes first and the limit second, as in the English sentence, so the arguments 名前
    // and 20 appear in the order they are passed.
    EXPECT_EQ(l.maxLengthTip(QStringLiteral("名前"), 20), QStringLiteral("名前は最大20文字です"));
    EXPECT_EQ(l.retryWithCount(2, 5), QStringLiteral("再試行 (2/5)"));
    EXPECT_EQ(l.getSubscribeFailedWithLocalUpdateFailed(QStringLiteral("A"), QStringLiteral("B")),
              QStringLiteral("サブスクリプション情報の取得に失敗: A。ローカルプロファイルの更新も失敗: B"));
    EXPECT_EQ(l.checkOrderStatusFailed(), QStringLiteral("注文状況確認失敗"));
}

TEST_F(L10nTest, RegionalLocalesReachTheirLanguage)
{
    // None of these names is itself a catalogue code; each must lead to the catalogue of its
    // language. The last row uses a hyphen and another region, and must give the same Russian text
    // as ru_RU.
    const std::pair<const char *, const char *> rows[] = {
        {"ja_JP", "クリックして接続"},
        {"ko_KR", "클릭하여 연결"},
        {"ru_RU", "Подключиться"},
        {"vi_VN", "Nhấn để kết nối"},
        {"ru-UA", "Подключиться"},
    };
    for (const auto &[name, connect] : rows) {
        loadName(QString::fromUtf8(name));
        EXPECT_EQ(appLocalizations().openConnect(), QString::fromUtf8(connect)) << name;
    }
}
