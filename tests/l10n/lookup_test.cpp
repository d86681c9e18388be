// Locale names, fitting them to catalogues, loading and switching languages.
#include "l10n_fixture.h"

using namespace intl;

namespace {

// The catalogue the lookup ends up using, found from a text only that
// catalogue gives ("" = the English defaults).
QString catalogueInUse()
{
    // The two Chinese catalogues differ in this text by one character, which is enough to tell
    // them apart.
    const QString text = appLocalizations().hoursAgo(2);
    if (text == QStringLiteral("2 小时前"))
        return QStringLiteral("zh_CN");
    if (text == QStringLiteral("2 小時前"))
        return QStringLiteral("zh_TW");
    // The text "2 hours ago" cannot separate the English catalogue from the defaults, so the
    // answer comes from state: "en" must be registered and the current name must fit it. For
    // "en_GB" both hold once it is initialised; for "fr_FR" the result stays empty.
    const QStringList registered = registeredCodes();
    // English texts: the English catalogue or the members' defaults.
    return registered.contains(QStringLiteral("en")) && AppLocalizations::currentLanguageName() &&
                   fitLocaleName(*AppLocalizations::currentLanguageName(),
                                 [](const QString &n) { return n == QLatin1String("en"); })
               ? QStringLiteral("en")
               : QString();
}

} // namespace

TEST(LocaleNameForms, CanonicalLanguageRegionAndLanguageOnly)
{
    struct Row {
        const char *name, *canonical, *languageRegion, *languageOnly;
    };
    // The canonical form changes only the first separator and a two-letter region: "zh-Hans-CN"
    // gives "zh_Hans-CN" and "fil_ph" gives "fil_PH". The language and region form drops the
    // script but keeps the case, so "zh_cn" stays as it is. The language form is lower case, so
    // "EN" gives "en", and text with no separator such as "abcdef" passes through.
    const Row rows[] = {
        {"zh_cn", "zh_CN", "zh_cn", "zh"},
        {"en-gb", "en_GB", "en-gb", "en"},
        {"zh_Hant_TW", "zh_Hant_TW", "zh_TW", "zh"},
        {"zh_Hans-CN", "zh_Hans-CN", "zh_CN", "zh"},
        {"zh-Hant-TW", "zh_Hant-TW", "zh_TW", "zh"},
        {"zh-Hans-CN", "zh_Hans-CN", "zh_CN", "zh"},
        {"EN", "EN", "EN", "en"},
        {"en", "en", "en", "en"},
        {"fil_ph", "fil_PH", "fil_ph", "fil"},
        {"abcdef", "abcdef", "abcdef", "abcdef"},
        {"x", "x", "x", "x"},
        {"zh_Hans", "zh_Hans", "zh_Hans", "zh"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const QString name = QString::fromUtf8(row.name);
        EXPECT_EQ(canonicalizedLocale(name), QString::fromUtf8(row.canonical));
        EXPECT_EQ(languageAndRegionForm(name), QString::fromUtf8(row.languageRegion));
        EXPECT_EQ(languageOnlyForm(name), QString::fromUtf8(row.languageOnly));
    }
}

// Three answers must agree for each name: what initializeMessages returns, which code it
// registers, and which catalogue the lookup then uses.
TEST_F(L10nTest, LocaleNamesFitTheCataloguesOfTheTable)
{
    struct Row {
        QStringList names;
        QString catalogue; // "" = none
    };
    const QString en = QStringLiteral("en"), cn = QStringLiteral("zh_CN"), tw = QStringLiteral("zh_TW");
    // "en_GB" has no catalogue of its own but its language "en" has one, and "zh_Hans_CN" reaches
    // zh_CN once the script is dropped. "zh_HK" and "zh_SG" fit nothing, because neither the
    // region form nor plain "zh" is a catalogue.
    const QList<Row> rows{
        {{"en", "en_US", "en_GB", "en-gb", "EN"}, en},
        {{"zh_CN", "zh-cn", "zh_Hans_CN", "zh-Hans-CN"}, cn},
        {{"zh_TW", "zh_Hant_TW", "zh-Hant-TW"}, tw},
        {{"zh", "zh_HK", "zh_Hant_HK", "zh_SG", "zh_Hans", "zh_Hant"}, {}},
        {{"fr", "fr_FR", "pt_BR"}, {}},
    };
    for (const auto &row : rows) {
        for (const auto &name : row.names) {
            SCOPED_TRACE(name.toStdString());
            // Registrations add up across names, so without a reset here the list would still hold
            // the catalogue of the name before.
            resetLookupForTests();
            EXPECT_EQ(initializeMessages(name), !row.catalogue.isEmpty());
            EXPECT_EQ(registeredCodes(), row.catalogue.isEmpty() ? QStringList() : QStringList{row.catalogue});
            // The same fit is made by the lookup under that current language.
            setCurrentLanguage(name);
            EXPECT_EQ(catalogueInUse(), row.catalogue);
        }
    }
    // The further languages fit their own catalogue once the program carries it.
    for (const QString &name : {QStringLiteral("ja_JP"), QStringLiteral("ko_KR"), QStringLiteral("ru_RU"), QStringLiteral("vi_VN")}) {
        resetLookupForTests();
        // The language codes in this list have two letters, so "ja_JP" gives "ja".
        const QString code = name.left(2);
        // Expecting whatever messagesExistFor reports keeps the check valid both with and without
        // these catalogues in the program.
        EXPECT_EQ(initializeMessages(name), messagesExistFor(code)) << name.toStdString();
    }
}

TEST_F(L10nTest, LoadDerivesTheNameFromTheLocale)
{
    struct Row {
        LocaleId locale;
        const char *name;
    };
    // A missing or empty country leaves the language alone, even when a script is given. With a
    // country the parts are joined and put in canonical form, so "zh" with "cn" is stored as
    // "zh_CN".
    const Row rows[] = {
        {LocaleId(QStringLiteral("en"), QString()), "en"},                                     // empty country
        {LocaleId(QStringLiteral("zh"), QString(), QStringLiteral("Hant")), "zh"},            // script dropped too
        {LocaleId(QStringLiteral("en")), "en"},                                                // no country at all
        {LocaleId(QStringLiteral("zh"), QStringLiteral("cn")), "zh_CN"},                      // canonical form
        {LocaleId(QStringLiteral("zh"), QStringLiteral("CN"), QStringLiteral("Hans")), "zh_Hans_CN"},
        {LocaleId(QStringLiteral("fr"), QStringLiteral("FR")), "fr_FR"},
    };
    for (const auto &row : rows) {
        AppLocalizations::load(row.locale);
        // The current name is an optional, so this also fails if load left it unset.
        EXPECT_EQ(AppLocalizations::currentLanguageName(), QString::fromUtf8(row.name));
    }
}

TEST_F(L10nTest, SystemLocalesPickTheirCatalogue)
{
    // The dashes are gone from the current name because loadName parses the text into a locale
    // first. The current name keeps its script while the registered catalogue is plain zh_CN, so
    // the two strings need not match.
    loadName(QStringLiteral("zh-Hans-CN"));
    EXPECT_EQ(AppLocalizations::currentLanguageName(), QStringLiteral("zh_Hans_CN"));
    EXPECT_EQ(registeredCodes(), QStringList{QStringLiteral("zh_CN")});
    EXPECT_EQ(appLocalizations().hoursAgo(2), QStringLiteral("2 小时前"));
    loadName(QStringLiteral("zh_Hant_TW"));
    EXPECT_EQ(appLocalizations().hoursAgo(2), QStringLiteral("2 小時前"));
    // French fits no catalogue and registers none, yet the text turns English while both Chinese
    // catalogues stay registered. The choice follows the current name, not the last catalogue
    // added.
    loadName(QStringLiteral("fr_FR"));
    EXPECT_EQ(appLocalizations().hoursAgo(2), QStringLiteral("2 hours ago"));
    EXPECT_EQ(registeredCodes(), (QStringList{QStringLiteral("zh_CN"), QStringLiteral("zh_TW")}));
}

TEST_F(L10nTest, RegistrationHappensOnceAndCataloguesAreBuiltOnce)
{
    EXPECT_TRUE(initializeMessages(QStringLiteral("en")));
    // A repeated call still reports success but must not list the code twice.
    EXPECT_TRUE(initializeMessages(QStringLiteral("en")));
    EXPECT_EQ(registeredCodes(), QStringList{QStringLiteral("en")});
    // The codes alternate so that each load leaves the catalogue used just before, and the lookup
    // after it makes sure that catalogue is really needed. Five switches must still leave one
    // build for each code.
    for (const char *name : {"zh_CN", "zh_TW", "zh_CN", "zh_TW", "zh_CN"}) {
        loadName(QString::fromUtf8(name));
        appLocalizations().hoursAgo(1);
    }
    // Built once per process, whatever the number of switches and resets.
    EXPECT_EQ(creationCount(QStringLiteral("en")), 1);
    EXPECT_EQ(creationCount(QStringLiteral("zh_CN")), 1);
    EXPECT_EQ(creationCount(QStringLiteral("zh_TW")), 1);
}

TEST_F(L10nTest, InstancesAreDistinctAndAllFollowTheCurrentLanguage)
{
    // Depends on the fixture's reset, since a name loaded by an earlier test would otherwise still
    // be current.
    EXPECT_FALSE(AppLocalizations::currentLanguageName());
    const AppLocalizations &bound = appLocalizations(); // bound before any load
    EXPECT_EQ(bound.minutesAgo(1), QStringLiteral("1 minute ago"));
    const auto first = AppLocalizations::load(LocaleId(QStringLiteral("zh"), QStringLiteral("CN")));
    const auto second = AppLocalizations::load(LocaleId(QStringLiteral("zh"), QStringLiteral("CN")));
    // Loading the same locale twice gives two objects, and the later one becomes current.
    EXPECT_NE(first, second);
    EXPECT_EQ(AppLocalizations::current(), second);
    EXPECT_EQ(first->minutesAgo(7), second->minutesAgo(7));
    // The reference was taken before any load and still gives Chinese, so the language is looked
    // up at each call and not fixed in the instance.
    EXPECT_EQ(bound.minutesAgo(7), QStringLiteral("7 分钟前"));
    AppLocalizations::load(LocaleId(QStringLiteral("zh"), QStringLiteral("TW")));
    // Even the instance made for zh_CN answers in Traditional Chinese once zh_TW is loaded.
    EXPECT_EQ(first->minutesAgo(7), QStringLiteral("7 分鐘前"));
}

TEST_F(L10nTest, LookupWithoutKeyUsesTheDefaultAsName)
{
    // With nothing loaded there is no message to find, so the argument comes back as it went in.
    EXPECT_EQ(lookupWithoutKey(QStringLiteral("zh_CN")), QStringLiteral("zh_CN"));
    loadName(QStringLiteral("en"));
    // The same argument now matches a message named "zh_CN" in the English catalogue, whose text
    // is the language's own name. A name with no entry still returns itself.
    EXPECT_EQ(lookupWithoutKey(QStringLiteral("zh_CN")), QStringLiteral("中文简体"));
    EXPECT_EQ(lookupWithoutKey(QStringLiteral("en")), QStringLiteral("English"));
    EXPECT_EQ(lookupWithoutKey(QStringLiteral("no such key")), QStringLiteral("no such key"));
    // An argument message looked up without arguments falls back to its default.
    EXPECT_EQ(intl::lookupMessage(QStringLiteral("x"), QStringLiteral("minutesAgo")), QStringLiteral("x"));
}

TEST(LanguageDelegate, SupportsByLanguageOnly)
{
    // Only the language part counts here, so "zh_HK" is supported although no catalogue fits that
    // name. An empty name is not supported.
    const std::pair<const char *, bool> rows[] = {{"zh_HK", true}, {"en_GB", true}, {"zh_Hant_TW", true}, {"vi", true},
                                                  {"ko_KR", true}, {"fr", false},   {"pt_BR", false},     {"", false}};
    for (const auto &[name, supported] : rows)
        EXPECT_EQ(AppLocalizationDelegate::isSupported(LocaleId::fromName(QString::fromUtf8(name))), supported) << name;
    EXPECT_FALSE(AppLocalizationDelegate::shouldReload(AppLocalizationDelegate()));
    QStringList forms;
    for (const auto &locale : supportedLocales())
        forms.append(locale.toString());
    // The order is part of the check, as the list is compared as a whole.
    EXPECT_EQ(forms, (QStringList{"en", "ja", "ko", "ru", "vi", "zh_CN", "zh_TW"}));
}

TEST(LocaleIds, ReadSystemNamesAndStoredSettings)
{
    // System names may use dashes, and a charset suffix such as ".UTF-8" is dropped. A second part
    // of four letters is read as the script and leaves the country unset, while "419" is taken as
    // a region.
    EXPECT_EQ(LocaleId::fromName(QStringLiteral("zh-Hant-TW")),
              LocaleId(QStringLiteral("zh"), QStringLiteral("TW"), QStringLiteral("Hant")));
    EXPECT_EQ(LocaleId::fromName(QStringLiteral("en_GB.UTF-8")), LocaleId(QStringLiteral("en"), QStringLiteral("GB")));
    EXPECT_EQ(LocaleId::fromName(QStringLiteral("zh_Hans")), LocaleId(QStringLiteral("zh"), std::nullopt, QStringLiteral("Hans")));
    EXPECT_EQ(LocaleId::fromName(QStringLiteral("es-419")).toString(), QStringLiteral("es_419"));
    EXPECT_EQ(LocaleId::fromName(QStringLiteral("fr")).toString(), QStringLiteral("fr"));

    EXPECT_EQ(getLocaleForString(QStringLiteral("zh_CN")), LocaleId(QStringLiteral("zh"), QStringLiteral("CN")));
    EXPECT_EQ(getLocaleForString(QStringLiteral("en")), LocaleId(QStringLiteral("en")));
    EXPECT_EQ(getLocaleForString(QStringLiteral("zh_Hant_TW")),
              LocaleId(QStringLiteral("zh"), QStringLiteral("TW"), QStringLiteral("Hant")));
    // The country keeps its case when a stored setting is read; load is what turns "cn" into "CN".
    EXPECT_EQ(getLocaleForString(QStringLiteral("zh_cn")), LocaleId(QStringLiteral("zh"), QStringLiteral("cn"))); // unchanged
    // At most three parts make a locale, and four yield nullopt instead of a shortened result.
    EXPECT_EQ(getLocaleForString(QStringLiteral("a_b_c_d")), std::nullopt);
    EXPECT_EQ(getLocaleForString(std::nullopt), std::nullopt);
    EXPECT_EQ(getLocaleForString(QString()), std::nullopt);
}

TEST(LocaleIds, RootScopeResolvesToASupportedLocale)
{
    // Turns the result into text so that failures are readable; the system list defaults to empty
    // for the rows that only test the chosen locale.
    const auto resolve = [](std::optional<LocaleId> chosen, QStringList system = {}) {
        return resolveSupportedLocale(chosen, system).toString();
    };
    EXPECT_EQ(resolve(LocaleId(QStringLiteral("ja"))), QStringLiteral("ja"));
    EXPECT_EQ(resolve(LocaleId(QStringLiteral("zh"), QStringLiteral("TW"))), QStringLiteral("zh_TW"));
    // An unsupported choice with no system languages to consult ends in English.
    EXPECT_EQ(resolve(LocaleId(QStringLiteral("fr"), QStringLiteral("FR"))), QStringLiteral("en"));
    // The first system language that can be served wins, so English in second place is not
    // reached. Script "Hant" leads to zh_TW although the region is HK.
    EXPECT_EQ(resolve(std::nullopt, {"zh-Hant-HK", "en-US"}), QStringLiteral("zh_TW"));
    // Without a script the region decides: HK goes to zh_TW, SG to zh_CN, and bare "zh" also to
    // zh_CN.
    EXPECT_EQ(resolve(std::nullopt, {"zh-HK"}), QStringLiteral("zh_TW"));
    EXPECT_EQ(resolve(std::nullopt, {"zh-SG"}), QStringLiteral("zh_CN"));
    EXPECT_EQ(resolve(std::nullopt, {"zh"}), QStringLiteral("zh_CN"));
    // German is not supported and is skipped, so the next entry is used.
    EXPECT_EQ(resolve(std::nullopt, {"de-DE", "ru-RU"}), QStringLiteral("ru"));
    EXPECT_EQ(resolve(std::nullopt, {"C"}), QStringLiteral("en"));
    EXPECT_EQ(resolve(std::nullopt, {}), QStringLiteral("en"));
}

TEST_F(L10nTest, EnglishTimeAgoTakesTheSingularForOne)
{
    // Without a catalogue (the members' own text) and under the English one.
    for (bool loaded : {false, true}) {
        SCOPED_TRACE(loaded ? "catalogue" : "built in");
        // The unloaded pass has to come first, because nothing inside the loop undoes a load.
        if (loaded)
            loadName(QStringLiteral("en"));
        const AppLocalizations &l = appLocalizations();
        EXPECT_EQ(l.hoursAgo(1), QStringLiteral("1 hour ago"));
        EXPECT_EQ(l.hoursAgo(2), QStringLiteral("2 hours ago"));
        EXPECT_EQ(l.daysAgo(1), QStringLiteral("1 day ago"));
        // Zero takes the plural; only one takes the singular.
        EXPECT_EQ(l.minutesAgo(0), QStringLiteral("0 minutes ago"));
        EXPECT_EQ(l.monthsAgo(11), QStringLiteral("11 months ago"));
        EXPECT_EQ(l.yearsAgo(1), QStringLiteral("1 year ago"));
        EXPECT_EQ(l.welcomeBackPleaseLoginYourAccount(), QStringLiteral("Welcome back, please log in to your account"));
    }
    loadName(QStringLiteral("ru"));
    // Russian needs more than a singular and one plural: 1 takes "час" and 5 takes "часов".
    EXPECT_EQ(appLocalizations().hoursAgo(1), QStringLiteral("1 час назад"));
    EXPECT_EQ(appLocalizations().hoursAgo(5), QStringLiteral("5 часов назад"));
}
