/*
 * Holds the rules behind the settings pages as free functions: which value a change produces, how
 * a grid is laid out, which texts and marks are shown. Functions that change a record take it by
 * value and return the altered copy, so storing it is left to the caller. Refusals are reported
 * through the result, as an empty optional or as error texts. Display texts are fetched from the
 * localizations at each call and therefore follow the current language.
 */
#include "pages/tools/tools_rules.h"

#include "color/material_color.h"
#include "l10n/l10n.h"
#include "l10n/l10n_labels.h"
#include "l10n/locale_id.h"

#include <QtMath>

#include <algorithm>
#include <cmath>

// ---- tools page ----

namespace tools_page {

QStringList languageCodes()
{
    return {QStringLiteral("en"), QStringLiteral("ja"), QStringLiteral("ko"), QStringLiteral("ru"),
            QStringLiteral("vi"), QStringLiteral("zh_CN"), QStringLiteral("zh_TW")};
}

// A code that does not resolve to a locale is shown as the default text.
QString languageText(const std::optional<QString> &code)
{
    const std::optional<LocaleId> locale = getLocaleForString(code);
    return locale ? LocaleL10n::label(*locale) : appLocalizations().defaultText();
}

// An empty string is stored as no locale, so the record has a single form for the default
// language.
AppSettingProps withLocale(AppSettingProps props, const std::optional<QString> &code)
{
    props.locale = code && !code->isEmpty() ? code : std::nullopt;
    return props;
}

} // namespace tools_page

// ---- application settings ----

namespace app_switches {

namespace {
// The one place that ties a switch to its field; read() and write() both go through it. Two names
// differ from their fields: tabAnimation is isAnimateToPage and autoCloseConnections is
// closeConnections.
bool &switchField(AppSettingProps &props, Switch which)
{
    switch (which) {
    case Switch::minimizeOnExit: return props.minimizeOnExit;
    case Switch::autoLaunch: return props.autoLaunch;
    case Switch::silentLaunch: return props.silentLaunch;
    case Switch::autoRun: return props.autoRun;
    case Switch::tabAnimation: return props.isAnimateToPage;
    case Switch::autoCloseConnections: return props.closeConnections;
    case Switch::onlyStatisticsProxy: return props.onlyStatisticsProxy;
    case Switch::autoCheckUpdate: return props.autoCheckUpdate;
    case Switch::allowInsecureCertificate: return props.allowInsecureCertificate;
    }
    // A reference has to be returned even for a value outside the enum, so callers must check the
    // row before casting it to Switch.
    return props.minimizeOnExit;
}
} // namespace

bool read(const AppSettingProps &props, Switch which)
{
    // switchField() needs a record it may modify, so reading goes through a copy.
    AppSettingProps copy = props;
    return switchField(copy, which);
}

AppSettingProps write(AppSettingProps props, Switch which, bool value)
{
    switchField(props, which) = value;
    return props;
}

QString title(Switch which)
{
    const AppLocalizations &l = appLocalizations();
    switch (which) {
    case Switch::minimizeOnExit: return l.minimizeOnExit();
    case Switch::autoLaunch: return l.autoLaunch();
    case Switch::silentLaunch: return l.silentLaunch();
    case Switch::autoRun: return l.autoRun();
    case Switch::tabAnimation: return l.tabAnimation();
    case Switch::autoCloseConnections: return l.autoCloseConnections();
    case Switch::onlyStatisticsProxy: return l.onlyStatisticsProxy();
    case Switch::autoCheckUpdate: return l.autoCheckUpdate();
    case Switch::allowInsecureCertificate: return l.allowInsecureCertificate();
    }
    return {};
}

QString subtitle(Switch which)
{
    const AppLocalizations &l = appLocalizations();
    switch (which) {
    case Switch::minimizeOnExit: return l.minimizeOnExitDesc();
    case Switch::autoLaunch: return l.autoLaunchDesc();
    case Switch::silentLaunch: return l.silentLaunchDesc();
    case Switch::autoRun: return l.autoRunDesc();
    case Switch::tabAnimation: return l.tabAnimationDesc();
    case Switch::autoCloseConnections: return l.autoCloseConnectionsDesc();
    case Switch::onlyStatisticsProxy: return l.onlyStatisticsProxyDesc();
    case Switch::autoCheckUpdate: return l.autoCheckUpdateDesc();
    case Switch::allowInsecureCertificate: return l.allowInsecureCertificateDesc();
    }
    return {};
}

} // namespace app_switches

// ---- theme ----

namespace theme_page {

// Rounding up keeps a tile at 96 or less once more than three columns fit. Width 400 gives
// ceil(4.17) = 5 columns and a side of (400 - 4 * 16) / 5 = 67.2. Width 0 still gives 3 columns,
// and the negative side is raised to 0.
GridMetrics colorGrid(double width)
{
    GridMetrics m;
    m.columns = std::max(3, int(std::ceil(width / 96.0)));
    m.side = std::max(0.0, (width - (m.columns - 1) * 16.0) / m.columns);
    return m;
}

// The empty tile is always first, so tile i above 0 is primaryColors[i - 1].
QList<std::optional<qint64>> tiles(const ThemeProps &props)
{
    QList<std::optional<qint64>> out{std::nullopt};
    for (qint64 c : props.primaryColors)
        out.append(c);
    return out;
}

// No chosen colour is not the default: an empty optional compares unequal to the constant.
bool isDefaultPrimary(const ThemeProps &props) { return props.primaryColor == kDefaultPrimaryColor; }

// While the default is chosen, the effective colour is the one highlighted. With no colour chosen
// the result is empty, which matches the first tile.
std::optional<qint64> currentColor(const ThemeProps &props, const std::optional<qint64> &effective)
{
    return isDefaultPrimary(props) ? effective : props.primaryColor;
}

ThemeProps select(ThemeProps props, const std::optional<qint64> &color)
{
    props.primaryColor = color;
    return props;
}

// Compares the full number, alpha included, and leaves the chosen colour alone.
std::optional<ThemeProps> add(ThemeProps props, qint64 color)
{
    if (props.primaryColors.contains(color))
        return std::nullopt;
    props.primaryColors.append(color);
    return props;
}

// Removing one occurrence is enough as long as colours enter through add(), which refuses
// duplicates.
ThemeProps remove(ThemeProps props, qint64 color)
{
    props.primaryColors.removeOne(color);
    // The list is tested after the removal, so deleting the chosen default colour itself leaves no
    // choice, while deleting another chosen colour falls back to the default if it is still
    // listed.
    if (props.primaryColor == color)
        props.primaryColor = props.primaryColors.contains(kDefaultPrimaryColor) ? std::optional<qint64>(kDefaultPrimaryColor) : std::nullopt;
    return props;
}

// Mode, pure black and text scale are left as they were.
ThemeProps reset(ThemeProps props)
{
    props.primaryColor = kDefaultPrimaryColor;
    props.primaryColors = defaultPrimaryColors();
    props.schemeVariant = DynamicSchemeVariant::content;
    return props;
}

ThemeProps withMode(ThemeProps props, ThemeMode mode)
{
    props.themeMode = mode;
    return props;
}

ThemeProps withVariant(ThemeProps props, DynamicSchemeVariant variant)
{
    props.schemeVariant = variant;
    return props;
}

ThemeProps withPureBlack(ThemeProps props, bool on)
{
    props.pureBlack = on;
    return props;
}

ThemeProps withTextScaleEnabled(ThemeProps props, bool on)
{
    props.textScale.enable = on;
    return props;
}

ThemeProps withTextScale(ThemeProps props, double scale)
{
    props.textScale.scale = std::clamp(scale, kMinTextScale, kMaxTextScale);
    return props;
}

// Rounding matters because the product can fall just short: 1.15 * 100 is slightly below 115 in
// binary, and cutting it off would show 114%.
QString scaleLabel(double scale) { return QString::number(qRound(scale * 100)) + QLatin1Char('%'); }

} // namespace theme_page

// ---- tonal palette ----

namespace palette {

// Eleven tones from 0 to 100, both ends included; toneGrid() stops at 11 columns, enough for all
// of them in one row.
QList<int> tones()
{
    QList<int> out;
    for (int t = 0; t <= 100; t += 10)
        out.append(t);
    return out;
}

// Rounds down, unlike colorGrid(). Width 300 gives floor(7.5) = 7 columns and a side of (300 - 6 *
// 8) / 7 = 36. Width 500 would give 12, is held at 11, and the tiles grow instead.
theme_page::GridMetrics toneGrid(double width)
{
    theme_page::GridMetrics m;
    m.columns = std::clamp(int(std::floor(width / 40.0)), 1, 11);
    m.side = std::max(0.0, (width - (m.columns - 1) * 8.0) / m.columns);
    return m;
}

// Width 300 gives floor(4.41) = 4 columns and a side of (300 - 3 * 8) / 4 = 69; beyond 8 columns
// the cells widen.
theme_page::GridMetrics previewGrid(double width)
{
    theme_page::GridMetrics m;
    m.columns = std::clamp(int(std::floor(width / 68.0)), 1, 8);
    m.side = std::max(0.0, (width - (m.columns - 1) * 8.0) / m.columns);
    return m;
}

// A tone seeded from a colour is rarely a round number: 49.6 rounds to 50 and selects that swatch,
// 47.2 rounds to 47 and selects none.
std::optional<int> selectedTone(double tone)
{
    const int rounded = int(std::round(tone)); // half away from zero
    if (rounded < 0 || rounded > 100 || rounded % 10 != 0)
        return std::nullopt;
    return rounded;
}

// The limit is exclusive: tone 50 gives false, 60 gives true.
bool darkLabel(int tone) { return tone > 50; }

double chromaSliderValue(double chroma) { return std::clamp(chroma, 0.0, 10.0); }

// 37 stops, with both 0 and 360 included so that the track ends on the hue it starts with.
QList<QRgb> hueTrack()
{
    QList<QRgb> out;
    for (int h = 0; h <= 360; h += 10)
        out.append(MaterialColor::hctToArgb(h, 100, 60));
    return out;
}

QList<QRgb> chromaTrack(double hue)
{
    QList<QRgb> out;
    // Dividing by 49 puts the 50 stops on both ends: the first has chroma 0, the last exactly 150.
    for (int i = 0; i < 50; ++i)
        out.append(MaterialColor::hctToArgb(hue, 150.0 * i / 49.0, 60));
    return out;
}

} // namespace palette

// ---- added rules ----

namespace added_rules {

// A sub-rule is marked invalid before its target is looked at. Otherwise the target is compared
// without regard to case, so direct passes like DIRECT; a missing or different target is an error.
RuleMark checkInvalid(const Rule &rule)
{
    if (rule.ruleAction == RuleAction::SUB_RULE)
        return {true, TargetColor::error};
    const QString target = rule.ruleTarget.value_or(QString()).toUpper();
    if (target == QLatin1String("DIRECT"))
        return {false, TargetColor::green};
    if (target == QLatin1String("REJECT"))
        return {false, TargetColor::orange};
    if (target == QLatin1String("MATCH"))
        return {false, TargetColor::tertiary};
    return {true, TargetColor::error};
}

// Only MATCH, in any case, is replaced by a localized text; other targets keep their spelling.
QString shownTarget(const Rule &rule)
{
    const QString target = RuleExt::target(rule).value_or(QString());
    return target.toUpper() == QLatin1String("MATCH") ? appLocalizations().matchTarget() : target;
}

// Does not judge the rule itself; the text makes sense only for one that checkInvalid() has
// flagged.
QString invalidText(const Rule &rule)
{
    if (rule.ruleAction == RuleAction::SUB_RULE)
        return appLocalizations().invalidSubRule(rule.subRule.value_or(QString()));
    return appLocalizations().invalidPolicy(rule.ruleTarget.value_or(QString()));
}

// Logical and regular expression rules may hold commas in their content; for other actions
// submit() refuses them.
bool acceptsComma(RuleAction action)
{
    switch (action) {
    case RuleAction::AND:
    case RuleAction::OR:
    case RuleAction::NOT:
    case RuleAction::DOMAIN_REGEX:
    case RuleAction::PROCESS_NAME_REGEX:
    case RuleAction::PROCESS_PATH_REGEX:
        return true;
    default:
        return false;
    }
}

namespace {
bool hasControlCharacter(const QString &text)
{
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // Covers the control ranges on both sides of printable ASCII, tab and line breaks
        // included, and the Unicode line and paragraph separators.
        if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0) || u == 0x2028 || u == 0x2029)
            return true;
    }
    return false;
}
} // namespace

// Both fields are checked before returning, so the form can show two errors at once; out.rule is
// filled only when neither has one.
RuleFormResult submit(const RuleForm &form, const std::function<qint64()> &newId)
{
    const AppLocalizations &l = appLocalizations();
    RuleFormResult out;
    const QString content = form.content.trimmed();
    // Works on the trimmed text: blanks alone count as empty, and a trailing line break is dropped
    // while one in the middle is refused. The content a,b passes for AND but not for an action
    // outside acceptsComma().
    if (content.isEmpty())
        out.contentError = l.emptyTip(l.content());
    else if (hasControlCharacter(content) || (!acceptsComma(form.action) && content.contains(QLatin1Char(','))))
        out.contentError = l.ruleContentCharsTip();
    if (form.target.isEmpty())
        out.targetError = l.emptyTip(l.ruleTarget());
    if (!out.contentError.isEmpty() || !out.targetError.isEmpty())
        return out;
    Rule rule;
    // Carries over what the form does not supply, so an edited rule keeps its identity and place.
    if (form.edited) {
        rule.id = form.edited->id;
        rule.order = form.edited->order;
        rule.ruleProvider = form.edited->ruleProvider;
        rule.subRule = form.edited->subRule;
    } else {
        // Called only for a new rule that passed the checks, so a refused form uses up no id.
        rule.id = newId();
    }
    rule.ruleAction = form.action;
    rule.content = content;
    rule.ruleTarget = form.target;
    rule.noResolve = form.noResolve;
    rule.src = form.src;
    out.rule = rule;
    return out;
}

} // namespace added_rules
