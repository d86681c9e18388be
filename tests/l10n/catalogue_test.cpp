// Catalogue data: same keys everywhere, placeholders intact, files reviewable,
// and every accessor member agreeing with the English catalogue.
#include "l10n_fixture.h"

#include "foundation/json.h"

#include <QRegularExpression>

namespace {

struct MemberProbe {
    QString key;
    QList<std::pair<QString, bool>> params; // the member's own parameters: name, is a number
    QString (*call)(const AppLocalizations &, const MessageArgs &);
};

const QList<MemberProbe> &memberProbes()
{
    static const QList<MemberProbe> probes{
#include "app_localizations_probe.inc"
    };
    return probes;
}

// Sample values: a text that shows where it lands, and a four-digit number.
MessageArgs sampleArgs(const MemberProbe &probe)
{
    MessageArgs args;
    for (const auto &[name, isNumber] : probe.params)
        args.append(isNumber ? MessageArg(1024) : MessageArg(QStringLiteral("<%1>").arg(name)));
    return args;
}

// The English template from the catalogue file, with each placeholder replaced
// the way the member does it.
QString expectedEnglish(const QString &key, const MessageArgs &args)
{
    static const Json english = json::parse(catalogueFile(QStringLiteral("en")));
    // A plural message: the sample count (1024) takes the "other" form.
    const Json &entry = json::at(english, key.toUtf8().constData());
    QString text = (entry.is_object() ? json::at(entry, "other") : entry).get<QString>();
    int free = 0;
    for (const auto &param : intl::messageParameters().value(key)) {
        const QString value = param.supplied ? *param.supplied : args.at(free++).text();
        text.replace(QLatin1Char('{') + param.name + QLatin1Char('}'), value);
    }
    return text;
}

} // namespace

TEST_F(L10nTest, EveryCatalogueHasTheEnglishKeySet)
{
    const auto english = intl::findExact(QStringLiteral("en"));
    ASSERT_TRUE(english);
    EXPECT_EQ(english->size(), 899);
    const QStringList codes = availableCatalogues();
    EXPECT_TRUE(codes.contains(QStringLiteral("zh_CN")));
    EXPECT_TRUE(codes.contains(QStringLiteral("zh_TW")));
    for (const auto &code : codes) {
        const auto catalogue = intl::findExact(code);
        EXPECT_EQ(catalogue->localeName(), code);
        EXPECT_EQ(catalogue->keys(), english->keys()) << code.toStdString();
    }
}

TEST_F(L10nTest, ArgumentMessagesKeepTheirPlaceholdersAndFixedTextsHaveNone)
{
    const auto &params = intl::messageParameters();
    EXPECT_EQ(params.size(), 53);
    static const QRegularExpression anyPlaceholder(QStringLiteral("\\{\\w+\\}"));
    for (const auto &code : availableCatalogues()) {
        const auto catalogue = intl::findExact(code);
        for (const auto &key : catalogue->keys()) {
            const auto *entry = catalogue->find(key);
            SCOPED_TRACE((code + QLatin1Char('/') + key).toStdString());
            if (!params.contains(key)) {
                EXPECT_FALSE(entry->takesArguments());
                EXPECT_FALSE(entry->build({})->contains(anyPlaceholder));
                continue;
            }
            ASSERT_TRUE(entry->takesArguments());
            QStringList expected;
            for (const auto &p : params.value(key))
                expected.append(p.name);
            // Each parameter exactly once, in every plural form; two-parameter
            // messages keep their order.
            const auto forms = entry->isPlural() ? entry->pluralForms() : QList<intl::PluralCategory>{intl::PluralCategory::other};
            if (entry->isPlural())
                EXPECT_TRUE(forms.contains(intl::PluralCategory::other));
            for (const auto form : forms)
                EXPECT_EQ(entry->placeholders(form), expected) << intl::pluralCategoryName(form).toStdString();
        }
    }
}

TEST_F(L10nTest, CatalogueFilesAreSortedOneEntryALine)
{
    for (const auto &code : availableCatalogues()) {
        SCOPED_TRACE(code.toStdString());
        const QStringList lines = QString::fromUtf8(catalogueFile(code)).split(QLatin1Char('\n'));
        ASSERT_GE(lines.size(), 3);
        EXPECT_EQ(lines.first(), QStringLiteral("{"));
        QString previous;
        // A text, or the forms of a plural message on the same line.
        static const QRegularExpression entry(QStringLiteral("^  \"(\\w+)\": (\".*\"|\\{\".*\"\\}),?$"));
        for (qsizetype i = 1; i < lines.size() - 2; ++i) {
            const auto match = entry.match(lines.at(i));
            ASSERT_TRUE(match.hasMatch()) << lines.at(i).toStdString();
            EXPECT_LT(previous, match.captured(1)) << "keys must ascend by code unit";
            previous = match.captured(1);
        }
        EXPECT_EQ(lines.at(lines.size() - 2), QStringLiteral("}"));
    }
}

TEST_F(L10nTest, EveryMemberGivesItsEnglishTextWithoutACatalogue)
{
    ASSERT_EQ(memberProbes().size(), 898); // every key but the keyless-only "zh_CN"
    const auto english = intl::findExact(QStringLiteral("en"));
    const AppLocalizations &l = appLocalizations();
    // Before any load, after a locale without catalogue, and under the English
    // catalogue, the member's own text and the catalogue's text agree.
    for (const QString &locale : {QString(), QStringLiteral("fr_FR"), QStringLiteral("en_GB")}) {
        if (!locale.isEmpty())
            loadName(locale);
        for (const auto &probe : memberProbes()) {
            SCOPED_TRACE((locale + QLatin1Char(' ') + probe.key).toStdString());
            const MessageArgs args = sampleArgs(probe);
            const QString text = probe.call(l, args);
            if (intl::messageParameters().contains(probe.key))
                EXPECT_EQ(text, expectedEnglish(probe.key, args));
            else
                EXPECT_EQ(text, *english->find(probe.key)->build({}));
        }
    }
}

TEST_F(L10nTest, ReservedWordKeysHaveSuffixedMembers)
{
    const auto &l = appLocalizations();
    EXPECT_EQ(l.auto_(), QStringLiteral("Auto"));
    EXPECT_EQ(l.register_(), QStringLiteral("Register"));
    EXPECT_EQ(l.Onlinedevices(), QStringLiteral("Online devices"));
    EXPECT_EQ(l.tip(), QStringLiteral("tip"));
    EXPECT_EQ(l.createTime(), QStringLiteral("Create time: "));
}
