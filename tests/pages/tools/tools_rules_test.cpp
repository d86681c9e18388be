/*
 * Checks the plain functions behind the tools pages, with no page, cell or database involved. Most
 * take a record and return a changed copy, or derive something from it, such as a text, a grid
 * size or a warning mark. Writers are largely tested by changing one field in a copy of the start
 * record and comparing whole records, so a stray write elsewhere shows as well. A missing primary
 * colour means "none", which is different from the default colour. Texts depend on the
 * process-wide language, so tests that compare them load English first.
 */
#include "pages/tools/tools_rules.h"

#include "l10n/l10n.h"
#include "l10n/locale_id.h"

#include <gtest/gtest.h>

namespace {

// The fields beyond the two colours get fixed, recognisable values, so a function that drops or
// resets one of them is noticed.
ThemeProps themeWith(std::optional<qint64> primary, QList<qint64> colors)
{
    ThemeProps p;
    p.primaryColor = primary;
    p.primaryColors = std::move(colors);
    p.themeMode = ThemeMode::dark;
    p.pureBlack = true;
    p.textScale = TextScale{true, 1.2};
    p.schemeVariant = DynamicSchemeVariant::rainbow;
    return p;
}

// Id and content are fixed; the dialog test further down relies on the 7 to see that an edited
// rule keeps its id.
Rule ruleOf(RuleAction action, std::optional<QString> target, std::optional<QString> subRule = std::nullopt)
{
    Rule r;
    r.id = 7;
    r.ruleAction = action;
    r.content = QStringLiteral("example.com");
    r.ruleTarget = std::move(target);
    r.subRule = std::move(subRule);
    return r;
}

} // namespace

TEST(ToolsLanguage, TextsOfTheChoicesAndTheStoredForm)
{
    AppLocalizations::load(LocaleId::fromName(QStringLiteral("en")));
    EXPECT_EQ(tools_page::languageCodes(), (QStringList{"en", "ja", "ko", "ru", "vi", "zh_CN", "zh_TW"}));
    // With English loaded, some choices still read in their own script and others in English, so
    // the texts are spelled out one by one. The Korean one is compared with the catalogue's own
    // entry.
    const std::pair<std::optional<QString>, QString> cases[] = {
        {std::nullopt, "Default"},
        {QStringLiteral("en"), "English"},
        {QStringLiteral("ja"), QStringLiteral("日本語")},
        {QStringLiteral("ko"), appLocalizations().ko()},
        {QStringLiteral("ru"), QStringLiteral("Русский")},
        {QStringLiteral("vi"), QStringLiteral("Tiếng Việt")},
        {QStringLiteral("zh_CN"), "Simplified Chinese"},
        {QStringLiteral("zh_TW"), QStringLiteral("中文繁体")},
    };
    for (const auto &[code, text] : cases)
        EXPECT_EQ(tools_page::languageText(code), text) << code.value_or("none").toStdString();

    AppSettingProps props;
    // Two fields set away from the locale, so the comparison of whole records below can show that
    // withLocale() carries them over.
    props.developerMode = true;
    props.autoRun = true;
    const AppSettingProps chosen = tools_page::withLocale(props, QStringLiteral("zh_TW"));
    EXPECT_EQ(chosen.locale, QStringLiteral("zh_TW"));
    AppSettingProps expected = props;
    expected.locale = QStringLiteral("zh_TW");
    EXPECT_EQ(chosen, expected);
    EXPECT_EQ(tools_page::withLocale(chosen, std::nullopt).locale, std::nullopt);
    // An empty string clears the locale just as nullopt does, so the stored record never holds an
    // empty locale by this route.
    EXPECT_EQ(tools_page::withLocale(chosen, QString()).locale, std::nullopt);

    // "Default" reads in the catalogue of the language in use.
    AppLocalizations::load(LocaleId::fromName(QStringLiteral("ja")));
    // The text is looked up at each call, not kept from the first one.
    EXPECT_NE(tools_page::languageText(std::nullopt), "Default");
    AppLocalizations::load(LocaleId::fromName(QStringLiteral("en")));
}

TEST(ApplicationSwitches, EachSwitchWritesOnlyItsField)
{
    using app_switches::Switch;
    // Both values from two opposite starting records: only the row's field
    // may differ from the start.
    for (const bool start : {false, true}) {
        AppSettingProps base;
        // Brings the switches to one known value, independent of the defaults. The cast from a
        // number relies on the switches being numbered from 0 without gaps.
        for (int i = 0; i < app_switches::kSwitchCount; ++i)
            base = app_switches::write(base, Switch(i), start);
        // These fields belong to no row. They get values after the loop so that the final
        // comparison also covers them.
        base.developerMode = true;
        base.openLogs = true;
        base.locale = QStringLiteral("ru");
        for (int i = 0; i < app_switches::kSwitchCount; ++i) {
            // Exactly one switch is turned; the inner loop then reads the others back to find a
            // write that went to the wrong field.
            const AppSettingProps next = app_switches::write(base, Switch(i), !start);
            EXPECT_EQ(app_switches::read(next, Switch(i)), !start) << i;
            for (int j = 0; j < app_switches::kSwitchCount; ++j)
                if (j != i)
                    EXPECT_EQ(app_switches::read(next, Switch(j)), start) << i << " changed " << j;
            // Turning the switch back must give the start record again. This also finds a stray
            // write to a field that no switch reads, which the loop above cannot see.
            AppSettingProps back = app_switches::write(next, Switch(i), start);
            EXPECT_EQ(back, base) << i;
        }
    }
    // The fields behind the rows whose names differ from their field.
    AppSettingProps props;
    props.isAnimateToPage = false;
    props.closeConnections = false;
    EXPECT_FALSE(app_switches::read(props, Switch::tabAnimation));
    EXPECT_FALSE(app_switches::read(props, Switch::autoCloseConnections));
    // Reading and writing are mapped separately, so the write is checked on the field itself and
    // not through read().
    EXPECT_TRUE(app_switches::write(props, Switch::tabAnimation, true).isAnimateToPage);
    AppLocalizations::load(LocaleId::fromName(QStringLiteral("en")));
    EXPECT_EQ(app_switches::title(Switch::silentLaunch), "SilentLaunch");
    EXPECT_EQ(app_switches::subtitle(Switch::tabAnimation), "Effective only in mobile view");
}

TEST(ThemeGrid, ColumnsAndSides)
{
    struct Case {
        double width;
        int columns;
        double side;
    };
    // The side is what remains after 16 between neighbouring columns, split evenly. A width of 500
    // with 6 columns has 5 gaps: 500 - 80 = 420, and 420 / 6 = 70. At 96 there are still 3
    // columns, and the tiles shrink to (96 - 32) / 3 instead.
    const Case cases[] = {{200, 3, 56}, {500, 6, 70}, {96, 3, (96.0 - 32) / 3}, {300, 4, (300.0 - 48) / 4}};
    for (const Case &c : cases) {
        const theme_page::GridMetrics m = theme_page::colorGrid(c.width);
        EXPECT_EQ(m.columns, c.columns) << c.width;
        EXPECT_DOUBLE_EQ(m.side, c.side) << c.width;
    }
}

TEST(ThemeReducers, AddDeleteResetSelectAndTheOtherFields)
{
    const qint64 def = theme_page::kDefaultPrimaryColor;
    // The default sits in the middle of the list and is the selected colour, so added entries and
    // kept selections are easy to tell apart.
    const ThemeProps start = themeWith(def, {0xFF795548, def, 0xFF665390});

    // Add: a duplicate changes nothing; a new colour goes last, unselected.
    EXPECT_FALSE(theme_page::add(start, 0xFF795548).has_value());
    const ThemeProps added = *theme_page::add(start, 0xFF00FF00);
    EXPECT_EQ(added.primaryColors.last(), 0xFF00FF00);
    EXPECT_EQ(added.primaryColor, def);
    // Zero is accepted as an ordinary, fully transparent colour and is not taken for "none".
    EXPECT_EQ(theme_page::add(start, 0x00000000)->primaryColors.last(), 0);

    struct DeleteCase {
        const char *name;
        ThemeProps props;
        qint64 removed;
        std::optional<qint64> primary;
        QList<qint64> colors;
    };
    // Removing the selected colour falls back to the default if that is still in the list
    // afterwards, and otherwise to none. In the third case the default itself goes, nothing is
    // left to fall back to, and the result is none. In the fourth only the first of the two equal
    // entries goes, so {A, B, A} becomes {B, A}. Removing a colour that is not selected leaves the
    // selection alone.
    const DeleteCase deletes[] = {
        {"primary, default still listed", themeWith(0xFF665390, {0xFF665390, def}), 0xFF665390, def, {def}},
        {"primary, default not listed", themeWith(0xFF665390, {0xFF665390, 0xFF795548}), 0xFF665390, std::nullopt, {0xFF795548}},
        {"the default itself, listed once", themeWith(def, {0xFF795548, def}), def, std::nullopt, {0xFF795548}},
        {"one of two equal entries", themeWith(0xFF795548, {0xFF795548, 0xFF665390, 0xFF795548}), 0xFF795548, std::nullopt,
         {0xFF665390, 0xFF795548}},
        {"another colour", themeWith(def, {0xFF795548, def}), 0xFF795548, def, {def}},
    };
    for (const DeleteCase &c : deletes) {
        const ThemeProps next = theme_page::remove(c.props, c.removed);
        EXPECT_EQ(next.primaryColor, c.primary) << c.name;
        EXPECT_EQ(next.primaryColors, c.colors) << c.name;
        // Mode and scale come from the input record; the removal must not touch them.
        EXPECT_EQ(next.themeMode, c.props.themeMode) << c.name;
        EXPECT_EQ(next.textScale, c.props.textScale) << c.name;
    }
    // Two equal entries: with the colour still listed once the primary
    // colour falls back all the same (the marked colour was removed once).
    EXPECT_EQ(theme_page::remove(themeWith(0xFF795548, {0xFF795548, 0xFF795548, def}), 0xFF795548).primaryColor, def);

    // Reset keeps mode, black and scale.
    const ThemeProps reset = theme_page::reset(themeWith(std::nullopt, {1, 2}));
    EXPECT_EQ(reset.primaryColor, def);
    EXPECT_EQ(reset.primaryColors, defaultPrimaryColors());
    // The start record has the rainbow variant, so the variant belongs to what a reset replaces.
    EXPECT_EQ(reset.schemeVariant, DynamicSchemeVariant::content);
    EXPECT_EQ(reset.themeMode, ThemeMode::dark);
    EXPECT_TRUE(reset.pureBlack);
    EXPECT_EQ(reset.textScale, (TextScale{true, 1.2}));

    // The single-field writers.
    ThemeProps expected = start;
    expected.pureBlack = false;
    EXPECT_EQ(theme_page::withPureBlack(start, false), expected);
    expected = start;
    expected.textScale.enable = false;
    EXPECT_EQ(theme_page::withTextScaleEnabled(start, false), expected);
    expected = start;
    expected.textScale.scale = 0.9;
    EXPECT_EQ(theme_page::withTextScale(start, 0.9), expected);
    // Values above the range are cut to 1.4 instead of being refused.
    EXPECT_EQ(theme_page::withTextScale(start, 3).textScale.scale, 1.4);
    expected = start;
    expected.themeMode = ThemeMode::light;
    EXPECT_EQ(theme_page::withMode(start, ThemeMode::light), expected);
    expected = start;
    expected.primaryColor = std::nullopt;
    EXPECT_EQ(theme_page::select(start, std::nullopt), expected);

    EXPECT_EQ(theme_page::scaleLabel(1.0), "100%");
    EXPECT_EQ(theme_page::scaleLabel(1.4), "140%");
    EXPECT_EQ(theme_page::scaleLabel(0.8), "80%");
}

TEST(ThemeReducers, CurrentColourFollowsTheEffectiveOneOnlyForTheDefault)
{
    const qint64 remote = 0xFF00AA00;
    const ThemeProps byDefault = themeWith(theme_page::kDefaultPrimaryColor, {theme_page::kDefaultPrimaryColor, remote});
    EXPECT_TRUE(theme_page::isDefaultPrimary(byDefault));
    // The stored colour is still the default; what counts as current is the effective colour
    // passed in.
    EXPECT_EQ(theme_page::currentColor(byDefault, remote), remote);
    const ThemeProps none = themeWith(std::nullopt, {});
    EXPECT_FALSE(theme_page::isDefaultPrimary(none));
    // With no colour chosen the effective one is ignored, even though the caller supplies it.
    EXPECT_EQ(theme_page::currentColor(none, remote), std::nullopt);
    // The list starts with "none", followed by the stored colours in their order. The selected
    // colour 1 is not in the list and gets no tile.
    EXPECT_EQ(theme_page::tiles(themeWith(1, {5, 6})), (QList<std::optional<qint64>>{std::nullopt, 5, 6}));
}

TEST(PaletteGrid, ToneCellsLabelsAndGrids)
{
    // A tone is rounded to a whole number first and has a cell only if the result is a multiple of
    // ten. So 49.5 becomes 50 and matches, while 54.9 becomes 55 and 4.99 becomes 5, which do not.
    // A slightly negative tone such as -0.2 rounds to 0 and still finds its cell.
    const std::pair<double, std::optional<int>> tones[] = {
        {44.6, std::nullopt}, {49.5, 50}, {0, 0}, {100, 100}, {54.9, std::nullopt}, {95, std::nullopt},
        {99.5, 100}, {9.6, 10}, {4.99, std::nullopt}, {-0.2, 0}};
    for (const auto &[tone, cell] : tones)
        EXPECT_EQ(palette::selectedTone(tone), cell) << tone;
    // The label turns dark between 50 and 60; cells come in steps of ten, so no value in between
    // is needed.
    EXPECT_FALSE(palette::darkLabel(50));
    EXPECT_TRUE(palette::darkLabel(60));
    EXPECT_EQ(palette::tones(), (QList<int>{0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));

    const theme_page::GridMetrics tone218 = palette::toneGrid(218);
    EXPECT_EQ(tone218.columns, 5);
    // Five columns leave four gaps of 8: 218 - 32 = 186, and 186 / 5 = 37.2.
    EXPECT_DOUBLE_EQ(tone218.side, 37.2);
    const theme_page::GridMetrics preview218 = palette::previewGrid(218);
    EXPECT_EQ(preview218.columns, 3);
    // The same gap of 8 with three columns: two gaps take 16 from the width.
    EXPECT_DOUBLE_EQ(preview218.side, (218.0 - 16) / 3);
    // Even a width too small for a normal cell gives one column, so a division by the column count
    // stays possible.
    EXPECT_EQ(palette::toneGrid(20).columns, 1);
    // However wide the space, there are no more columns than the 11 tones; the preview grid stops
    // at 8.
    EXPECT_EQ(palette::toneGrid(1000).columns, 11);
    EXPECT_EQ(palette::previewGrid(1000).columns, 8);

    // Larger chroma values are cut to 10, while smaller ones pass through unchanged.
    EXPECT_EQ(palette::chromaSliderValue(48), 10);
    EXPECT_EQ(palette::chromaSliderValue(4.5), 4.5);
    EXPECT_EQ(palette::hueTrack().size(), 37);
    EXPECT_EQ(palette::chromaTrack(120).size(), 50);
    for (QRgb c : palette::chromaTrack(120))
        EXPECT_EQ(qAlpha(c), 255);
}

TEST(AddedRuleMarks, CheckInvalidAndTheShownTarget)
{
    AppLocalizations::load(LocaleId::fromName(QStringLiteral("en")));
    using added_rules::TargetColor;
    // The shown text is kept apart from the rule because it can differ from the stored target: a
    // sub-rule shows its own name, and MATCH appears as MATCH-TARGET.
    struct Case {
        Rule rule;
        bool invalid;
        TargetColor color;
        QString shown;
    };
    // Targets are recognised regardless of case, as "direct" and "match" show; "direct" is still
    // displayed as it was stored. A SUB_RULE is marked invalid even with a valid target, because
    // the sub-rule's name is what is judged and shown. A missing target counts as invalid and
    // shows as empty text.
    const Case cases[] = {
        {ruleOf(RuleAction::SUB_RULE, QStringLiteral("DIRECT"), QStringLiteral("sub")), true, TargetColor::error, "sub"},
        {ruleOf(RuleAction::DOMAIN, QStringLiteral("DIRECT")), false, TargetColor::green, "DIRECT"},
        {ruleOf(RuleAction::DOMAIN, QStringLiteral("direct")), false, TargetColor::green, "direct"},
        {ruleOf(RuleAction::DOMAIN, QStringLiteral("REJECT")), false, TargetColor::orange, "REJECT"},
        {ruleOf(RuleAction::DOMAIN, QStringLiteral("match")), false, TargetColor::tertiary, "MATCH-TARGET"},
        {ruleOf(RuleAction::DOMAIN, QStringLiteral("HK 01")), true, TargetColor::error, "HK 01"},
        {ruleOf(RuleAction::DOMAIN, std::nullopt), true, TargetColor::error, ""},
    };
    for (const Case &c : cases) {
        const added_rules::RuleMark mark = added_rules::checkInvalid(c.rule);
        EXPECT_EQ(mark.invalid, c.invalid) << c.shown.toStdString();
        EXPECT_EQ(mark.color, c.color) << c.shown.toStdString();
        EXPECT_EQ(added_rules::shownTarget(c.rule), c.shown);
    }
    EXPECT_EQ(added_rules::invalidText(ruleOf(RuleAction::DOMAIN, QStringLiteral("HK 01"))), "HK 01 is an invalid policy");
    // The name is empty here, so the sentence begins with the space that normally follows it.
    EXPECT_EQ(added_rules::invalidText(ruleOf(RuleAction::DOMAIN, std::nullopt)), " is an invalid policy");
    EXPECT_EQ(added_rules::invalidText(ruleOf(RuleAction::SUB_RULE, std::nullopt, QStringLiteral("sub"))), "sub is an invalid SUB_RULE");
}

TEST(RuleDialog, FormToRule)
{
    AppLocalizations::load(LocaleId::fromName(QStringLiteral("en")));
    // A fixed generator, so a new id can be told from a kept one.
    const auto newId = []() { return qint64(4242); };

    // A new rule: a new id, no order, the content trimmed.
    added_rules::RuleForm form;
    form.content = QStringLiteral("  example.com ");
    form.target = QStringLiteral("DIRECT");
    added_rules::RuleFormResult result = added_rules::submit(form, newId);
    ASSERT_TRUE(result.rule);
    EXPECT_EQ(result.rule->id, 4242);
    EXPECT_EQ(result.rule->ruleAction, RuleAction::DOMAIN);
    EXPECT_EQ(result.rule->content, "example.com");
    EXPECT_EQ(result.rule->ruleTarget, "DIRECT");
    EXPECT_EQ(result.rule->order, std::nullopt);

    // Edited: id, order, provider and sub-rule kept; MATCH-TARGET is "MATCH".
    Rule stored = ruleOf(RuleAction::IP_CIDR, QStringLiteral("REJECT"), QStringLiteral("keep"));
    stored.order = QStringLiteral("a0");
    stored.ruleProvider = QStringLiteral("provider");
    // Setting `edited` is what turns the submit into an update: the id stays 7, and the
    // generator's 4242 must not appear.
    form.edited = stored;
    form.action = RuleAction::IP_CIDR;
    form.content = QStringLiteral("10.0.0.0/8");
    form.target = QStringLiteral("MATCH");
    form.src = true;
    form.noResolve = true;
    result = added_rules::submit(form, newId);
    ASSERT_TRUE(result.rule);
    EXPECT_EQ(result.rule->id, 7);
    EXPECT_EQ(result.rule->order, "a0");
    EXPECT_EQ(result.rule->ruleProvider, "provider");
    EXPECT_EQ(result.rule->subRule, "keep");
    EXPECT_EQ(result.rule->ruleTarget, "MATCH");
    EXPECT_TRUE(result.rule->src);
    EXPECT_TRUE(result.rule->noResolve);
}

TEST(RuleDialog, ContentChecksPerType)
{
    AppLocalizations::load(LocaleId::fromName(QStringLiteral("en")));
    const QString commaTip = appLocalizations().ruleContentCharsTip();
    struct Case {
        RuleAction action;
        QString content;
        QString error;
    };
    // A rule is written as one line of comma-separated parts, so "a.com,DIRECT" as content would
    // be read as content plus target. Line breaks, U+2028 included, are refused for a similar
    // reason. Regex and logic types are exempt from the comma check because their syntax needs
    // commas, but a tab is still refused inside an AND. Content of blanks alone counts as empty
    // because it is trimmed first.
    const Case cases[] = {
        {RuleAction::DOMAIN, "", "Content cannot be empty"},
        {RuleAction::DOMAIN, "   ", "Content cannot be empty"},
        {RuleAction::DOMAIN, "a.com,DIRECT", commaTip},
        {RuleAction::IP_CIDR, "1.1.1.1/32,no-resolve", commaTip},
        {RuleAction::DOMAIN, "a.com\nMATCH,REJECT", commaTip},
        {RuleAction::DOMAIN, QStringLiteral("a.com\u2028b"), commaTip},
        {RuleAction::DOMAIN_REGEX, "^a{1,3}\\.com$", ""},
        {RuleAction::PROCESS_NAME_REGEX, "a,b", ""},
        {RuleAction::PROCESS_PATH_REGEX, "a,b", ""},
        {RuleAction::AND, "((DOMAIN,a.com),(NETWORK,UDP))", ""},
        {RuleAction::OR, "((DOMAIN,a.com),(DOMAIN,b.com))", ""},
        {RuleAction::NOT, "((DOMAIN,a.com))", ""},
        {RuleAction::AND, "((DOMAIN,a.com),\t(NETWORK,UDP))", commaTip},
        {RuleAction::GEOSITE, "cn", ""},
    };
    for (const Case &c : cases) {
        // A new form for each case, so no value or flag carries over from the one before.
        added_rules::RuleForm form;
        form.action = c.action;
        form.content = c.content;
        form.target = QStringLiteral("DIRECT");
        const added_rules::RuleFormResult result = added_rules::submit(form, [] { return qint64(1); });
        EXPECT_EQ(result.contentError, c.error) << c.content.toStdString();
        // The target is valid in each case, so a rule must come back exactly when the content has
        // no error.
        EXPECT_EQ(result.rule.has_value(), c.error.isEmpty()) << c.content.toStdString();
    }
    // An empty target is named; both messages show together.
    added_rules::RuleForm empty;
    // Checking does not stop at the first problem, so the user sees both fields marked after one
    // attempt.
    const added_rules::RuleFormResult both = added_rules::submit(empty, [] { return qint64(1); });
    EXPECT_EQ(both.contentError, "Content cannot be empty");
    EXPECT_EQ(both.targetError, "Rule target cannot be empty");
    EXPECT_FALSE(both.rule);
}

TEST(AdvancedConfig, DnsResetTouchesOnlyTheDnsBlock)
{
    PatchClashConfig config;
    // Negating the default makes sure the value differs, whatever the default happens to be.
    config.dns.enable = !Dns{}.enable;
    config.dns.nameserver = {QStringLiteral("9.9.9.9")};
    // A nested block as well, so resetting only the top level of the DNS settings would be
    // noticed.
    config.dns.fallbackFilter.geoip = !Dns{}.fallbackFilter.geoip;
    config.mode = Mode::global;
    // Together with the mode, this lies outside the DNS block and has to survive the reset.
    config.mixedPort = 7777;
    const PatchClashConfig reset = advanced_config::resetDns(config);
    EXPECT_EQ(reset.dns, Dns{});
    // Built from the changed config, not from a fresh one, so the comparison fails if the reset
    // touches anything besides DNS.
    PatchClashConfig expected = config;
    expected.dns = Dns{};
    EXPECT_EQ(reset, expected);
}
