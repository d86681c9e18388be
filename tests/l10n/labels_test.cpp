// Names of pages, colour-scheme variants and languages.
#include "l10n_fixture.h"

#include "l10n/l10n_labels.h"

// Pins the display texts of pages, scheme variants and language settings. Nothing here loads a
// language and the fixture clears the lookup first, so the expected strings are the ones given
// with no catalogue. Each test feeds a table or a whole enum through one label helper and compares
// the results.
TEST_F(L10nTest, PageLabelsAndDescriptions)
{
    struct Row {
        PageLabel page;
        const char *label;
        const char *description; // nullptr: none
    };
    const Row rows[] = {
        {PageLabel::dashboard, "Home", nullptr},
        {PageLabel::proxies, "Proxies", nullptr},
        {PageLabel::profiles, "Profiles", nullptr},
        {PageLabel::tools, "Tools", nullptr},
        {PageLabel::logs, "Logs", "Log capture records"},
        {PageLabel::requests, "Requests", "View recently request records"},
        {PageLabel::resources, "Resources", "External resource related info"},
        {PageLabel::connections, "Connections", "View current connections data"},
        {PageLabel::plans, "Plans", "Subscription Plans"},
        {PageLabel::profile, "My Profile", nullptr},
        {PageLabel::more, "More", "Quick links and more features"},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(PageLabelL10n::label(row.page), QString::fromUtf8(row.label));
        const auto description = PageLabelL10n::description(row.page);
        // The two branches keep "no description" apart from an empty one: a null pointer passed to
        // fromUtf8 would yield a QString, which is not equal to nullopt.
        if (row.description)
            EXPECT_EQ(description, QString::fromUtf8(row.description));
        else
            EXPECT_EQ(description, std::nullopt) << row.label;
    }
}

TEST_F(L10nTest, SchemeVariantLabels)
{
    // Comparing one whole list checks order and completeness together, so adding, removing or
    // moving a variant changes the result.
    QStringList labels;
    for (const auto variant : enumValues<DynamicSchemeVariant>())
        labels.append(DynamicSchemeVariantL10n::label(variant));
    EXPECT_EQ(labels, (QStringList{"TonalSpot", "Fidelity", "Monochrome", "Neutral", "Vibrant", "Expressive", "Content",
                                   "Rainbow", "FruitSalad"}));
}

TEST_F(L10nTest, LanguageLabels)
{
    const std::pair<std::optional<QString>, const char *> rows[] = {
        {QStringLiteral("en"), "English"},   {QStringLiteral("ja"), "日本語"},     {QStringLiteral("ko"), "한국어"},
        {QStringLiteral("ru"), "Русский"},   {QStringLiteral("vi"), "Tiếng Việt"}, {QStringLiteral("zh_CN"), "Simplified Chinese"},
        {QStringLiteral("zh_TW"), "中文繁体"}, {QStringLiteral("zh"), "zh"},        {QStringLiteral("zh_Hant_TW"), "zh_Hant_TW"},
        {QStringLiteral("fr_FR"), "fr_FR"},
    };
    // The dereference relies on each setting parsing to a locale. Names without a label of their
    // own come back as text: "fr_FR" stays "fr_FR", and so does "zh".
    for (const auto &[setting, label] : rows)
        EXPECT_EQ(LocaleL10n::label(*getLocaleForString(setting)), QString::fromUtf8(label));
}
