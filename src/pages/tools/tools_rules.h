#pragma once
// The rules of the tools page and the settings pages it opens, free of any
// view: the language choice, the application switches, the theme's colour
// list and grid, the palette's tone grid and preview, the added rules' row
// marks and the rule dialog's result, and the DNS reset.

#include "models/clash_config.h"
#include "models/props.h"
#include "models/rule.h"

#include <QList>
#include <QRgb>
#include <QString>

#include <functional>
#include <optional>

// ---- tools page ----

namespace tools_page {

// The languages offered, in order, by their stored text form.
QStringList languageCodes();
// "Default" for none, else the language's own name.
QString languageText(const std::optional<QString> &code);
// The settings with only the language replaced (none: the system's).
AppSettingProps withLocale(AppSettingProps props, const std::optional<QString> &code);

} // namespace tools_page

// ---- application settings ----

namespace app_switches {

// The nine switches of the application page, in the order of the rows.
enum class Switch { minimizeOnExit, autoLaunch, silentLaunch, autoRun, tabAnimation, autoCloseConnections, onlyStatisticsProxy, autoCheckUpdate, allowInsecureCertificate };
constexpr int kSwitchCount = 9;

bool read(const AppSettingProps &props, Switch which);
// A copy in which only that switch's field holds value.
AppSettingProps write(AppSettingProps props, Switch which, bool value);
QString title(Switch which);
QString subtitle(Switch which);

} // namespace app_switches

// ---- theme ----

namespace theme_page {

constexpr qint64 kDefaultPrimaryColor = 0xFF1976D2;
constexpr double kMinTextScale = 0.8;
constexpr double kMaxTextScale = 1.4;

// A grid of square cells: how many in a row and their side.
struct GridMetrics {
    int columns = 1;
    double side = 0;
    bool operator==(const GridMetrics &) const = default;
};

// The colour tiles: max(3, ceil(W / 96)) columns, 16 apart.
GridMetrics colorGrid(double width);
// The tiles: none first, then the list.
QList<std::optional<qint64>> tiles(const ThemeProps &props);
bool isDefaultPrimary(const ThemeProps &props);
// The colour shown as current: the effective colour while the stored one is
// the default, else the stored one (none: the system's).
std::optional<qint64> currentColor(const ThemeProps &props, const std::optional<qint64> &effective);

ThemeProps select(ThemeProps props, const std::optional<qint64> &color);
// None when the list already holds the colour; else the colour appended.
std::optional<ThemeProps> add(ThemeProps props, qint64 color);
// The first occurrence removed; a removed primary colour falls back to the
// default while the list still holds it, else to none.
ThemeProps remove(ThemeProps props, qint64 color);
// Colours, primary colour and variant back to the presets; mode, black and
// text scale kept.
ThemeProps reset(ThemeProps props);
ThemeProps withMode(ThemeProps props, ThemeMode mode);
ThemeProps withVariant(ThemeProps props, DynamicSchemeVariant variant);
ThemeProps withPureBlack(ThemeProps props, bool on);
ThemeProps withTextScaleEnabled(ThemeProps props, bool on);
// The scale clamped to the slider's range.
ThemeProps withTextScale(ThemeProps props, double scale);
// "100%" for 1.0.
QString scaleLabel(double scale);

} // namespace theme_page

// ---- tonal palette ----

namespace palette {

// Tones 0, 10, …, 100.
QList<int> tones();
// clamp(floor(W / 40), 1, 11) columns, 8 apart.
theme_page::GridMetrics toneGrid(double width);
// clamp(floor(W / 68), 1, 8) columns, 8 apart (the chips are 44 high).
theme_page::GridMetrics previewGrid(double width);
// The tone cell a tone selects (rounded half away from zero), if any.
std::optional<int> selectedTone(double tone);
// Labels are black on tones above 50, white otherwise.
bool darkLabel(int tone);
// The value the chroma slider shows (0 … 10).
double chromaSliderValue(double chroma);
// The stops of the hue track (37) and the chroma track (50).
QList<QRgb> hueTrack();
QList<QRgb> chromaTrack(double hue);

} // namespace palette

// ---- added rules ----

namespace added_rules {

enum class TargetColor { error, green, orange, tertiary };
struct RuleMark {
    bool invalid = false;
    TargetColor color = TargetColor::error;
    bool operator==(const RuleMark &) const = default;
};
RuleMark checkInvalid(const Rule &rule);
// The text the row shows as target: "MATCH-TARGET" for MATCH in any case.
QString shownTarget(const Rule &rule);
// The info dialog's text for an invalid rule.
QString invalidText(const Rule &rule);

// Payload commas are part of the rule only for these types.
bool acceptsComma(RuleAction action);

// What the dialog holds when it is confirmed.
struct RuleForm {
    std::optional<Rule> edited;
    RuleAction action = RuleAction::DOMAIN;
    QString content;
    QString target;
    bool noResolve = false;
    bool src = false;
};
struct RuleFormResult {
    std::optional<Rule> rule;
    QString contentError;
    QString targetError;
};
// The rule the dialog closes with, or the messages of the failing fields.
// The content is trimmed; blank content, a comma where the type takes none
// and control characters are refused. An edited rule keeps its id, order,
// rule provider and sub-rule; a new one gets newId().
RuleFormResult submit(const RuleForm &form, const std::function<qint64()> &newId);

} // namespace added_rules

// ---- advanced configuration ----

namespace advanced_config {
// The configuration page's own rule (the models' one).
using PatchClashConfigExt::resetDns;
} // namespace advanced_config
