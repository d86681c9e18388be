/*
 * Backs the QML settings pages with objects that turn shared settings cells into properties and
 * turn user actions into new records. A page takes its ToolsSources at construction and watches
 * the cells its properties depend on, where they are set. A setter runs the current record through
 * a pure function from the rules namespaces and hands the copy back to the cell, whose watcher
 * then signals QML, so setters do not announce the new setting themselves. Actions that need a
 * dialog run as detached coroutines, which must check that the page still exists after each wait.
 * The palette model stands apart: it holds its own state and touches no cell.
 */
#include "pages/tools/tools_pages.h"

#include "color/material_color.h"
#include "foundation/async.h"
#include "l10n/follow_language.h"
#include "l10n/l10n.h"
#include "l10n/l10n_labels.h"
#include "models/clash_config.h"
#include "pages/tools/tools_rules.h"
#include "widgets/dialogs.h"

#include <QFile>
#include <QPointer>

namespace {

// Returns the holder by reference so that setDefault can replace the pointer and current() can
// fill it on first use.
std::shared_ptr<ToolsSources> &defaultToolsSources()
{
    static std::shared_ptr<ToolsSources> sources;
    return sources;
}

// Takes a bare file name such as PaletteDialog.qml and resolves it inside the Tools module only;
// dialogs of other modules need their full address.
QUrl toolsQml(const char *file) { return QUrl(QStringLiteral("qrc:/qt/qml/Dravik/Tools/") + QLatin1String(file)); }

// Keeps the low 32 bits and their alpha byte, so 0 becomes a fully transparent colour, which
// tiles() uses for the tile without a colour.
QColor argbColor(qint64 argb) { return QColor::fromRgba(QRgb(quint32(argb))); }

const QList<ThemeMode> &themeModeOrder()
{
    static const QList<ThemeMode> order{ThemeMode::system, ThemeMode::light, ThemeMode::dark};
    return order;
}

// changeVariant() builds its labels from this list and maps the chosen label's index back into it,
// so the order here is both the order shown and the lookup table.
const QList<DynamicSchemeVariant> &variantOrder()
{
    static const QList<DynamicSchemeVariant> order{
        DynamicSchemeVariant::tonalSpot, DynamicSchemeVariant::fidelity,   DynamicSchemeVariant::monochrome,
        DynamicSchemeVariant::neutral,   DynamicSchemeVariant::vibrant,    DynamicSchemeVariant::expressive,
        DynamicSchemeVariant::content,   DynamicSchemeVariant::rainbow,    DynamicSchemeVariant::fruitSalad};
    return order;
}

} // namespace

// Pages already built keep the sources they were given; a new default reaches only pages
// constructed afterwards.
void ToolsSources::setDefault(std::shared_ptr<ToolsSources> sources) { defaultToolsSources() = std::move(sources); }

std::shared_ptr<ToolsSources> ToolsSources::current()
{
    // With nothing installed, an empty ToolsSources is created and kept. Its cells are null, which
    // is why the pages test a cell before using it.
    if (!defaultToolsSources())
        defaultToolsSources() = std::make_shared<ToolsSources>();
    return defaultToolsSources();
}

// ---- routes ----

QUrl ToolsRoutes::url(const QString &name)
{
    // Built once, on the first call. moreItems() looks entries up by enumName(item.label), so
    // those keys must match the enum names exactly, including case.
    static const QHash<QString, QString> table{
        {QStringLiteral("theme"), QStringLiteral("qrc:/qt/qml/Dravik/Tools/ThemeView.qml")},
        {QStringLiteral("application"), QStringLiteral("qrc:/qt/qml/Dravik/Tools/ApplicationSettingView.qml")},
        {QStringLiteral("advancedConfig"), QStringLiteral("qrc:/qt/qml/Dravik/Tools/AdvancedConfigView.qml")},
        {QStringLiteral("addedRules"), QStringLiteral("qrc:/qt/qml/Dravik/Tools/AddedRulesView.qml")},
        {QStringLiteral("about"), QStringLiteral("qrc:/qt/qml/Dravik/About/AboutView.qml")},
        {QStringLiteral("developer"), QStringLiteral("qrc:/qt/qml/Dravik/About/DeveloperView.qml")},
        {QStringLiteral("resources"), QStringLiteral("qrc:/qt/qml/Dravik/Resources/ResourcesView.qml")},
        {QStringLiteral("config"), QStringLiteral("qrc:/qt/qml/Dravik/Config/ConfigView.qml")},
        {QStringLiteral("network"), QStringLiteral("qrc:/qt/qml/Dravik/Config/NetworkListView.qml")},
        {QStringLiteral("dns"), QStringLiteral("qrc:/qt/qml/Dravik/Config/DnsListView.qml")},
        {QStringLiteral("onDemand"), QStringLiteral("qrc:/qt/qml/Dravik/Config/OnDemandView.qml")},
        {QStringLiteral("scripts"), QStringLiteral("qrc:/qt/qml/Dravik/Config/ScriptsView.qml")},
    };
    const auto it = table.find(name);
    return it == table.end() ? QUrl() : QUrl(*it);
}

// Only qrc and local file addresses can be checked for existence; an address with another scheme
// is passed through unchanged.
QUrl ToolsRoutes::loadable(const QUrl &url)
{
    if (url.isEmpty())
        return {};
    // QFile names resources with a leading colon, so qrc:/qt/qml/A.qml is looked up as
    // :/qt/qml/A.qml.
    if (url.scheme() == QLatin1String("qrc"))
        return QFile::exists(QLatin1Char(':') + url.path()) ? url : QUrl();
    if (url.isLocalFile())
        return QFile::exists(url.toLocalFile()) ? url : QUrl();
    return url;
}

// Unknown names and pages whose file does not exist both end as an empty QUrl, so QML sees the
// same empty string for either.
QString ToolsRouteTable::page(const QString &name) const { return ToolsRoutes::loadable(ToolsRoutes::url(name)).toString(); }

// ---- tools page ----

ToolsPage::ToolsPage(QObject *parent) : ToolsPage(ToolsSources::current(), parent) {}

// A missing cell just gets no watcher; the getters then answer with false, an empty string or an
// empty list.
ToolsPage::ToolsPage(std::shared_ptr<ToolsSources> sources, QObject *parent) : QObject(parent), m_sources(std::move(sources))
{
    if (m_sources->appSetting) {
        // Only the pair (developer mode, language) redraws the page.
        cells::watchWhileAlive(this, m_sources->appSetting, [this](const AppSettingProps &before, const AppSettingProps &after) {
            if (before.developerMode != after.developerMode || before.locale != after.locale)
                emit settingsChanged();
        });
    }
    if (m_sources->moreTools)
        cells::watchWhileAlive(this, m_sources->moreTools, [this]() { emit moreChanged(); });
    // The rows' titles and the language's own name are texts of the moment.
    followLanguage(this);
}

bool ToolsPage::developerMode() const { return m_sources->appSetting && m_sources->appSetting->value().developerMode; }

// An unset locale is flattened to an empty string for QML; setLanguage() makes the reverse
// conversion.
QString ToolsPage::language() const
{
    return m_sources->appSetting ? m_sources->appSetting->value().locale.value_or(QString()) : QString();
}

QString ToolsPage::languageText() const
{
    const QString code = language();
    return tools_page::languageText(code.isEmpty() ? std::nullopt : std::optional<QString>(code));
}

// Rebuilt on each read. An entry is dropped when no loadable page is found for it, so the list can
// be shorter than navigationItems.
QVariantList ToolsPage::moreItems() const
{
    QVariantList out;
    if (!m_sources->moreTools)
        return out;
    for (const NavigationItem &item : m_sources->moreTools->value().navigationItems) {
        // The address from pageOf wins over the route table. The fallback happens before the
        // existence check, so an address from pageOf that cannot be loaded hides the entry and
        // does not fall back to the table.
        QUrl page = m_sources->pageOf ? m_sources->pageOf(item.label) : QUrl();
        if (page.isEmpty())
            page = ToolsRoutes::url(enumName(item.label));
        page = ToolsRoutes::loadable(page);
        if (page.isEmpty())
            continue;
        out.append(QVariantMap{{QStringLiteral("label"), enumName(item.label)},
                               {QStringLiteral("title"), PageLabelL10n::label(item.label)},
                               {QStringLiteral("subtitle"), PageLabelL10n::description(item.label).value_or(QString())},
                               {QStringLiteral("icon"), item.icon},
                               {QStringLiteral("url"), page.toString()}});
    }
    return out;
}

// The empty string in front stands for the default language, so the codes start at index 1.
QStringList ToolsPage::languageOptions() const { return QStringList{QString()} + tools_page::languageCodes(); }

QString ToolsPage::languageLabel(const QString &code) const
{
    return tools_page::languageText(code.isEmpty() ? std::nullopt : std::optional<QString>(code));
}

// An empty code becomes an unset locale, never a stored empty string. Without a settings cell the
// call does nothing.
void ToolsPage::setLanguage(const QString &code)
{
    if (!m_sources->appSetting)
        return;
    const std::optional<QString> chosen = code.isEmpty() ? std::nullopt : std::optional<QString>(code);
    m_sources->appSetting->update([&](const AppSettingProps &props) { return tools_page::withLocale(props, chosen); });
}

// ---- application settings ----

AppSettingsPage::AppSettingsPage(QObject *parent) : AppSettingsPage(ToolsSources::current(), parent) {}

// Titles, subtitles and values are read through invokable methods, which have no notify signal.
// The revision gives QML bindings something to depend on; it is raised before changed() is emitted
// so that handlers already read the new number.
AppSettingsPage::AppSettingsPage(std::shared_ptr<ToolsSources> sources, QObject *parent)
    : QObject(parent), m_sources(std::move(sources))
{
    if (m_sources->appSetting)
        cells::watchWhileAlive(this, m_sources->appSetting, [this]() {
            ++m_revision;
            emit changed();
        });
    // A new language changes titles and subtitles without touching the settings cell, so the
    // revision has to move here as well.
    followLanguage(this, [this]() { ++m_revision; });
}

int AppSettingsPage::count() const { return app_switches::kSwitchCount; }

// Rows are cast straight to Switch, so the enum's numeric values are the row numbers. The range
// check must come before the cast; a row outside it gives an empty string.
QString AppSettingsPage::title(int row) const
{
    return row >= 0 && row < count() ? app_switches::title(app_switches::Switch(row)) : QString();
}

QString AppSettingsPage::subtitle(int row) const
{
    return row >= 0 && row < count() ? app_switches::subtitle(app_switches::Switch(row)) : QString();
}

// A bad row or a missing cell reads as off.
bool AppSettingsPage::value(int row) const
{
    if (row < 0 || row >= count() || !m_sources->appSetting)
        return false;
    return app_switches::read(m_sources->appSetting->value(), app_switches::Switch(row));
}

// The function given to update() starts from the record it receives and changes one field, so the
// other switches keep their current values. A bad row or a missing cell is ignored.
void AppSettingsPage::setValue(int row, bool value)
{
    if (row < 0 || row >= count() || !m_sources->appSetting)
        return;
    m_sources->appSetting->update(
        [&](const AppSettingProps &props) { return app_switches::write(props, app_switches::Switch(row), value); });
}

// ---- theme ----

ThemePage::ThemePage(QObject *parent) : ThemePage(ToolsSources::current(), parent) {}

// The tiles depend on two cells: the colour list and choice in the theme record, and the effective
// primary colour. A change in either emits tilesChanged(), while themeChanged() follows the theme
// record alone.
ThemePage::ThemePage(std::shared_ptr<ToolsSources> sources, QObject *parent) : QObject(parent), m_sources(std::move(sources))
{
    if (m_sources->themeSetting)
        cells::watchWhileAlive(this, m_sources->themeSetting, [this]() {
            emit themeChanged();
            emit tilesChanged();
        });
    if (m_sources->effectivePrimaryColor)
        cells::watchWhileAlive(this, m_sources->effectivePrimaryColor, [this]() { emit tilesChanged(); });
    followLanguage(this);
}

// Falls back to a default ThemeProps without a cell, so the getters below need no check of their
// own.
ThemeProps ThemePage::props() const { return m_sources->themeSetting ? m_sources->themeSetting->value() : ThemeProps{}; }

// Replaces the whole record. Callers must derive next from a fresh props(), especially after a
// dialog, or changes made in the meantime would be overwritten. Without a cell the write is
// dropped.
void ThemePage::update(const ThemeProps &next)
{
    if (m_sources->themeSetting)
        m_sources->themeSetting->set(next);
}

int ThemePage::themeMode() const { return int(props().themeMode); }
QString ThemePage::variantLabel() const { return DynamicSchemeVariantL10n::label(props().schemeVariant); }
bool ThemePage::pureBlack() const { return props().pureBlack; }
bool ThemePage::textScaleEnabled() const { return props().textScale.enable; }
double ThemePage::textScale() const { return props().textScale.scale; }
QString ThemePage::scaleLabel() const { return theme_page::scaleLabel(props().textScale.scale); }
bool ThemePage::isDefault() const { return theme_page::isDefaultPrimary(props()); }
double ThemePage::minScale() const { return theme_page::kMinTextScale; }
double ThemePage::maxScale() const { return theme_page::kMaxTextScale; }

// Tile numbers passed to select() and mark() are positions in this list. If the current colour is
// not in the list, no tile is selected; if there is no current colour, the first tile is.
QVariantList ThemePage::tiles() const
{
    const ThemeProps p = props();
    const std::optional<qint64> effective = m_sources->effectivePrimaryColor ? m_sources->effectivePrimaryColor->value() : std::nullopt;
    const std::optional<qint64> current = theme_page::currentColor(p, effective);
    QVariantList out;
    for (const std::optional<qint64> &tile : theme_page::tiles(p)) {
        // Selection compares optionals, so an empty current colour matches the empty tile. The
        // mark needs the extra has_value() test, because otherwise the empty tile would count as
        // marked whenever nothing is marked.
        out.append(QVariantMap{{QStringLiteral("hasColor"), tile.has_value()},
                               {QStringLiteral("color"), argbColor(tile.value_or(0))},
                               {QStringLiteral("selected"), tile == current},
                               {QStringLiteral("marked"), m_marked.has_value() && tile == m_marked}});
    }
    return out;
}

int ThemePage::gridColumns(double width) const { return theme_page::colorGrid(width).columns; }
double ThemePage::gridSide(double width) const { return theme_page::colorGrid(width).side; }

QVariantList ThemePage::modes() const
{
    QVariantList out;
    for (ThemeMode mode : themeModeOrder())
        out.append(int(mode));
    return out;
}

// A number that is none of the three modes falls through the switch and gives an empty string.
QString ThemePage::modeLabel(int mode) const
{
    const AppLocalizations &l = appLocalizations();
    switch (ThemeMode(mode)) {
    case ThemeMode::system: return l.auto_();
    case ThemeMode::light: return l.light();
    case ThemeMode::dark: return l.dark();
    }
    return {};
}

// The check takes dark as the highest mode value; an enumerator placed after it would be refused
// until the bound is moved.
void ThemePage::setThemeMode(int mode)
{
    if (mode < 0 || mode > int(ThemeMode::dark))
        return;
    update(theme_page::withMode(props(), ThemeMode(mode)));
}

// The number is checked against a freshly built list, so a stale one from QML that is now out of
// range is ignored. Tile 0 stores no colour. Selecting also ends marking, which clears the mark
// even when the chosen colour is the same as before.
void ThemePage::select(int tile)
{
    const QList<std::optional<qint64>> all = theme_page::tiles(props());
    if (tile < 0 || tile >= all.size())
        return;
    clearMark();
    update(theme_page::select(props(), all.at(tile)));
}

// Remembers the colour itself, not its position, so the mark stays on the right tile when the list
// changes.
void ThemePage::mark(int tile)
{
    const QList<std::optional<qint64>> all = theme_page::tiles(props());
    if (tile < 0 || tile >= all.size())
        return;
    // The "none" tile sets no mark.
    if (m_marked == all.at(tile))
        return;
    // When a colour is marked and tile 0 is passed, this assigns an empty optional and so removes
    // the mark.
    m_marked = all.at(tile);
    emit tilesChanged();
}

// Signals only when there was a mark, so callers can use it freely without causing needless
// redraws.
void ThemePage::clearMark()
{
    if (!m_marked)
        return;
    m_marked.reset();
    emit tilesChanged();
}

// With a mark set, the first back request only ends marking and the second one leaves the page.
bool ThemePage::canLeave()
{
    if (!m_marked)
        return true;
    clearMark();
    return false;
}

void ThemePage::setPureBlack(bool on) { update(theme_page::withPureBlack(props(), on)); }
void ThemePage::setTextScaleEnabled(bool on) { update(theme_page::withTextScaleEnabled(props(), on)); }

void ThemePage::setTextScale(double scale)
{
    // The slider ignores input while scaling is off.
    if (!props().textScale.enable)
        return;
    update(theme_page::withTextScale(props(), scale));
}

// A colour already in the list leaves the record unwritten, shows a warning and returns false. A
// new colour is appended but not selected.
bool ThemePage::addColor(qint64 argb)
{
    const std::optional<ThemeProps> next = theme_page::add(props(), argb);
    if (!next) {
        Dialogs::showNotifier(appLocalizations().existsTip(appLocalizations().colorSchemes()), MessageLevel::warning);
        return false;
    }
    update(*next);
    return true;
}

void ThemePage::add()
{
    // The guarded pointer is passed as a parameter, not captured: parameters are copied into the
    // coroutine frame, while captures live in the local lambda, which is gone once this method
    // returns. The other dialog methods follow the same pattern.
    QPointer<ThemePage> self(this);
    auto run = [](QPointer<ThemePage> self) -> QCoro::Task<> {
        QmlView dialog(toolsQml("PaletteDialog.qml"));
        const std::optional<qint64> picked = co_await Dialogs::showCommonDialog<qint64>(dialog);
        // The page may have been destroyed while the dialog was open, and picked is empty when the
        // dialog gave no colour.
        if (self && picked)
            self->addColor(*picked);
    };
    fireAndForget(run(self), QStringLiteral("theme add colour"));
}

void ThemePage::deleteMarked()
{
    if (!m_marked)
        return;
    QPointer<ThemePage> self(this);
    auto run = [](QPointer<ThemePage> self) -> QCoro::Task<> {
        const QString text = appLocalizations().deleteTip(appLocalizations().colorSchemes());
        const std::optional<bool> ok = co_await Dialogs::showMessage(text);
        // The mark is tested again because it may have been cleared while the question was open.
        // Comparing with true treats both a refusal and an empty answer as no.
        if (!self || ok != true || !self->m_marked)
            co_return;
        // Takes the mark as it is at confirmation, copied before the update and clearMark() run.
        const qint64 marked = *self->m_marked;
        self->update(theme_page::remove(self->props(), marked));
        self->clearMark();
    };
    fireAndForget(run(self), QStringLiteral("theme delete colour"));
}

// Reads the record only after confirmation, so changes made while the question was open are
// carried into the reset record.
void ThemePage::reset()
{
    QPointer<ThemePage> self(this);
    auto run = [](QPointer<ThemePage> self) -> QCoro::Task<> {
        const std::optional<bool> ok = co_await Dialogs::showMessage(appLocalizations().resetTip());
        if (self && ok == true)
            self->update(theme_page::reset(self->props()));
    };
    fireAndForget(run(self), QStringLiteral("theme reset"));
}

// The dialog works with label texts, so the answer is translated back to a variant by its position
// among the labels.
void ThemePage::changeVariant()
{
    QPointer<ThemePage> self(this);
    auto run = [](QPointer<ThemePage> self) -> QCoro::Task<> {
        QStringList labels;
        for (DynamicSchemeVariant v : variantOrder())
            labels.append(DynamicSchemeVariantL10n::label(v));
        QVariantMap properties{{QStringLiteral("title"), appLocalizations().colorSchemes()},
                               {QStringLiteral("options"), labels},
                               {QStringLiteral("value"), DynamicSchemeVariantL10n::label(self->props().schemeVariant)}};
        QmlView dialog(QUrl(QStringLiteral("qrc:/qt/qml/Dravik/Widgets/OptionsDialog.qml")), properties);
        const std::optional<QString> chosen = co_await Dialogs::showCommonDialog<QString>(dialog);
        if (!self || !chosen)
            co_return;
        // The labels list lives in the coroutine frame, so the answer is matched against the very
        // texts that were offered, even if the language has changed since. A text not among them
        // gives -1 and changes nothing.
        const qsizetype index = labels.indexOf(*chosen);
        if (index >= 0)
            self->update(theme_page::withVariant(self->props(), variantOrder().at(index)));
    };
    fireAndForget(run(self), QStringLiteral("theme variant"));
}

// ---- palette ----

PaletteModel::PaletteModel(QObject *parent) : QObject(parent) {}

double PaletteModel::chromaSliderValue() const { return palette::chromaSliderValue(m_chroma); }
QColor PaletteModel::qcolor() const { return argbColor(m_color); }

// The mask drops alpha and the field is padded to six digits: 0xFF00AB12 becomes 00ab12 and then
// #00AB12.
QString PaletteModel::hex() const
{
    return QStringLiteral("#%1").arg(quint32(m_color) & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
}

// Chroma 100 and tone 80 are fixed, so the thumb shows the hue alone and does not move with the
// other two values.
QColor PaletteModel::hueThumb() const { return argbColor(MaterialColor::hctToArgb(m_hue, 100, 80)); }
QColor PaletteModel::chromaThumb() const { return argbColor(MaterialColor::hctToArgb(m_hue, m_chroma, 80)); }

QVariantList PaletteModel::hueTrack() const
{
    QVariantList out;
    for (QRgb c : palette::hueTrack())
        out.append(argbColor(c));
    return out;
}

// Depends on the hue only, so it is renewed by hueChanged() and not each time chroma or tone
// moves.
QVariantList PaletteModel::chromaTrack() const
{
    QVariantList out;
    for (QRgb c : palette::chromaTrack(m_hue))
        out.append(argbColor(c));
    return out;
}

// Each swatch shows the current hue and chroma at its own tone, so the whole list changes with
// either of them.
QVariantList PaletteModel::tones() const
{
    QVariantList out;
    for (int t : palette::tones())
        out.append(QVariantMap{{QStringLiteral("tone"), t},
                               {QStringLiteral("color"), argbColor(MaterialColor::hctToArgb(m_hue, m_chroma, t))},
                               {QStringLiteral("darkLabel"), palette::darkLabel(t)}});
    return out;
}

int PaletteModel::selectedTone() const { return palette::selectedTone(m_tone).value_or(-1); }

// The given number is kept as it is and not recomputed from hue, chroma and tone. Opening and
// confirming without a change therefore returns exactly the colour that came in.
void PaletteModel::initFromColor(qint64 argb)
{
    const MaterialColor::Hct hct = MaterialColor::argbToHct(QRgb(quint32(argb)));
    m_hue = hct.hue;
    m_chroma = hct.chroma;
    m_tone = hct.tone;
    m_color = argb;
    emit hueChanged();
    emit changed();
}

// Recomputes the held colour from all three components; each setter ends here, after changing its
// own component.
void PaletteModel::store()
{
    m_color = qint64(MaterialColor::hctToArgb(m_hue, m_chroma, m_tone));
    emit changed();
}

// hueChanged() goes out before the colour is recomputed: its handlers can read the new hue and
// chroma track, but the new colour only with changed().
void PaletteModel::setHue(double hue)
{
    m_hue = std::clamp(hue, 0.0, 360.0);
    emit hueChanged();
    store();
}

// Negative input becomes 0; no upper limit is applied here.
void PaletteModel::setChroma(double chroma)
{
    m_chroma = std::max(0.0, chroma);
    store();
}

void PaletteModel::selectTone(int tone)
{
    m_tone = std::clamp(tone, 0, 100);
    store();
}

int PaletteModel::toneColumns(double width) const { return palette::toneGrid(width).columns; }
double PaletteModel::toneSide(double width) const { return palette::toneGrid(width).side; }
int PaletteModel::previewColumns(double width) const { return palette::previewGrid(width).columns; }
double PaletteModel::previewWidth(double width) const { return palette::previewGrid(width).side; }

// ---- advanced configuration ----

AdvancedConfigPage::AdvancedConfigPage(QObject *parent) : AdvancedConfigPage(ToolsSources::current(), parent) {}

// The page exposes no properties, so there is nothing to watch.
AdvancedConfigPage::AdvancedConfigPage(std::shared_ptr<ToolsSources> sources, QObject *parent)
    : QObject(parent), m_sources(std::move(sources))
{
}

// Only the question is asked here. The change itself sits in applyDnsReset(), which can also be
// called without a dialog.
void AdvancedConfigPage::resetDns()
{
    QPointer<AdvancedConfigPage> self(this);
    auto run = [](QPointer<AdvancedConfigPage> self) -> QCoro::Task<> {
        MessageOptions options;
        options.title = appLocalizations().reset();
        const std::optional<bool> ok = co_await Dialogs::showMessage(appLocalizations().resetTip(), options);
        if (self && ok == true)
            self->applyDnsReset();
    };
    fireAndForget(run(self), QStringLiteral("dns reset"));
}

// Works on the record held at the moment of the call; without a configuration cell it does
// nothing.
void AdvancedConfigPage::applyDnsReset()
{
    if (m_sources->patchClashConfig)
        m_sources->patchClashConfig->update([](const PatchClashConfig &config) { return advanced_config::resetDns(config); });
}
