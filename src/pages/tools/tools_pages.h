#pragma once
// The models of the tools page and of the settings pages it opens: each reads
// the settings cells through ToolsSources (installed once by the app, or by a
// test) and writes a copy of the record in which only its own fields changed.

#include "models/props.h"
#include "models/view_state.h"
#include "providers/cell.h"

#include <QColor>
#include <QObject>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class RuleListCell;
struct PatchClashConfig;

struct ToolsSources {
    std::shared_ptr<cells::Cell<AppSettingProps>> appSetting;
    std::shared_ptr<cells::Cell<ThemeProps>> themeSetting;
    // effectivePrimaryColorProvider.
    std::shared_ptr<cells::Cell<std::optional<qint64>>> effectivePrimaryColor;
    std::shared_ptr<cells::Cell<MoreToolsSelectorState>> moreTools;
    std::shared_ptr<cells::Cell<PatchClashConfig>> patchClashConfig;
    // globalRulesProvider.
    std::function<std::shared_ptr<RuleListCell>()> globalRules;
    // itemsProvider(key): a page's selection.
    std::function<std::shared_ptr<cells::Cell<cells::Shared<QSet<QString>>>>(const QString &key)> selection;
    // The page a navigation entry opens (empty: none of its own).
    std::function<QUrl(PageLabel)> pageOf;

    static void setDefault(std::shared_ptr<ToolsSources> sources);
    static std::shared_ptr<ToolsSources> current();
};

// The pages the tools and advanced pages open, by name. Pages of other view
// libraries are reached by address only; a page whose file is not built in
// gives an empty address, and its row is not shown.
namespace ToolsRoutes {
QUrl url(const QString &name);
// The address when its file exists, else empty.
QUrl loadable(const QUrl &url);
} // namespace ToolsRoutes

class ToolsRouteTable : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(ToolsRoutes)
    QML_SINGLETON
public:
    using QObject::QObject;
    // "" when the page is not available in this build.
    Q_INVOKABLE QString page(const QString &name) const;
};

// The tools page: the "More" entries, the language and developer mode.
class ToolsPage : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool developerMode READ developerMode NOTIFY settingsChanged)
    Q_PROPERTY(QString languageText READ languageText NOTIFY settingsChanged)
    Q_PROPERTY(QString language READ language NOTIFY settingsChanged)
    // [{label, title, subtitle, icon, url}] of the entries with a page.
    Q_PROPERTY(QVariantList moreItems READ moreItems NOTIFY moreChanged)
    // "" (the default) and the seven language codes.
    Q_PROPERTY(QStringList languageOptions READ languageOptions CONSTANT)
public:
    explicit ToolsPage(QObject *parent = nullptr);
    ToolsPage(std::shared_ptr<ToolsSources> sources, QObject *parent = nullptr);

    bool developerMode() const;
    QString languageText() const;
    QString language() const;
    QVariantList moreItems() const;
    QStringList languageOptions() const;

    Q_INVOKABLE QString languageLabel(const QString &code) const;
    // "" stores no language.
    Q_INVOKABLE void setLanguage(const QString &code);

signals:
    void settingsChanged();
    void moreChanged();

private:
    std::shared_ptr<ToolsSources> m_sources;
};

// The application page's nine switches, by row.
class AppSettingsPage : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ count CONSTANT)
    Q_PROPERTY(int revision READ revision NOTIFY changed)
public:
    explicit AppSettingsPage(QObject *parent = nullptr);
    AppSettingsPage(std::shared_ptr<ToolsSources> sources, QObject *parent = nullptr);

    int count() const;
    int revision() const { return m_revision; }
    Q_INVOKABLE QString title(int row) const;
    Q_INVOKABLE QString subtitle(int row) const;
    Q_INVOKABLE bool value(int row) const;
    // Writes only that row's field.
    Q_INVOKABLE void setValue(int row, bool value);

signals:
    void changed();

private:
    std::shared_ptr<ToolsSources> m_sources;
    int m_revision = 0;
};

// The theme page: mode, colour grid with its removal mark, variant, pure
// black and text scale.
class ThemePage : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int themeMode READ themeMode NOTIFY themeChanged)
    Q_PROPERTY(QString variantLabel READ variantLabel NOTIFY themeChanged)
    Q_PROPERTY(bool pureBlack READ pureBlack NOTIFY themeChanged)
    Q_PROPERTY(bool textScaleEnabled READ textScaleEnabled NOTIFY themeChanged)
    Q_PROPERTY(double textScale READ textScale NOTIFY themeChanged)
    Q_PROPERTY(QString scaleLabel READ scaleLabel NOTIFY themeChanged)
    Q_PROPERTY(bool isDefault READ isDefault NOTIFY themeChanged)
    // [{hasColor, color, selected, marked}], the "none" tile first.
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY tilesChanged)
    Q_PROPERTY(bool marking READ marking NOTIFY tilesChanged)
    Q_PROPERTY(double minScale READ minScale CONSTANT)
    Q_PROPERTY(double maxScale READ maxScale CONSTANT)
public:
    explicit ThemePage(QObject *parent = nullptr);
    ThemePage(std::shared_ptr<ToolsSources> sources, QObject *parent = nullptr);

    int themeMode() const;
    QString variantLabel() const;
    bool pureBlack() const;
    bool textScaleEnabled() const;
    double textScale() const;
    QString scaleLabel() const;
    bool isDefault() const;
    QVariantList tiles() const;
    bool marking() const { return m_marked.has_value(); }
    double minScale() const;
    double maxScale() const;

    Q_INVOKABLE int gridColumns(double width) const;
    Q_INVOKABLE double gridSide(double width) const;
    // ThemeMode values, in the order of the cards.
    Q_INVOKABLE QVariantList modes() const;
    Q_INVOKABLE QString modeLabel(int mode) const;
    Q_INVOKABLE void setThemeMode(int mode);
    Q_INVOKABLE void select(int tile);
    Q_INVOKABLE void mark(int tile);
    Q_INVOKABLE void clearMark();
    // A back request: clears a mark and answers false (stay); true: leave.
    Q_INVOKABLE bool canLeave();
    Q_INVOKABLE void setPureBlack(bool on);
    Q_INVOKABLE void setTextScaleEnabled(bool on);
    Q_INVOKABLE void setTextScale(double scale);
    // The dialogs: palette and add, delete after confirmation, reset after
    // confirmation, the variant choice.
    Q_INVOKABLE void add();
    Q_INVOKABLE void deleteMarked();
    Q_INVOKABLE void reset();
    Q_INVOKABLE void changeVariant();
    // The add step once the palette closed with a colour (tests drive it).
    Q_INVOKABLE bool addColor(qint64 argb);

signals:
    void themeChanged();
    void tilesChanged();

private:
    ThemeProps props() const;
    void update(const ThemeProps &next);

    std::shared_ptr<ToolsSources> m_sources;
    std::optional<qint64> m_marked;
};

// The palette picker's state: hue, chroma and tone, seeded once from a colour.
class PaletteModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double hue READ hue NOTIFY changed)
    Q_PROPERTY(double chroma READ chroma NOTIFY changed)
    Q_PROPERTY(double tone READ tone NOTIFY changed)
    Q_PROPERTY(double chromaSliderValue READ chromaSliderValue NOTIFY changed)
    // The holder: the colour the dialog hands back (starts as given).
    Q_PROPERTY(qint64 color READ color NOTIFY changed)
    Q_PROPERTY(QColor qcolor READ qcolor NOTIFY changed)
    Q_PROPERTY(QString hex READ hex NOTIFY changed)
    Q_PROPERTY(QColor hueThumb READ hueThumb NOTIFY changed)
    Q_PROPERTY(QColor chromaThumb READ chromaThumb NOTIFY changed)
    // Gradient stops, as colours, of the two tracks.
    Q_PROPERTY(QVariantList hueTrack READ hueTrack CONSTANT)
    Q_PROPERTY(QVariantList chromaTrack READ chromaTrack NOTIFY hueChanged)
    Q_PROPERTY(QVariantList tones READ tones NOTIFY changed)
    Q_PROPERTY(int selectedTone READ selectedTone NOTIFY changed)
public:
    explicit PaletteModel(QObject *parent = nullptr);

    double hue() const { return m_hue; }
    double chroma() const { return m_chroma; }
    double tone() const { return m_tone; }
    double chromaSliderValue() const;
    qint64 color() const { return m_color; }
    QColor qcolor() const;
    QString hex() const;
    QColor hueThumb() const;
    QColor chromaThumb() const;
    QVariantList hueTrack() const;
    QVariantList chromaTrack() const;
    // [{tone, color, darkLabel}]
    QVariantList tones() const;
    // -1: none.
    int selectedTone() const;

    // Seeds the state from a colour (alpha ignored); the holder keeps it.
    Q_INVOKABLE void initFromColor(qint64 argb);
    Q_INVOKABLE void setHue(double hue);
    Q_INVOKABLE void setChroma(double chroma);
    Q_INVOKABLE void selectTone(int tone);
    Q_INVOKABLE int toneColumns(double width) const;
    Q_INVOKABLE double toneSide(double width) const;
    Q_INVOKABLE int previewColumns(double width) const;
    Q_INVOKABLE double previewWidth(double width) const;

signals:
    void changed();
    void hueChanged();

private:
    void store();

    double m_hue = 0;
    double m_chroma = 0;
    double m_tone = 0;
    qint64 m_color = 0;
};

// The advanced configuration page: its DNS reset.
class AdvancedConfigPage : public QObject {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit AdvancedConfigPage(QObject *parent = nullptr);
    AdvancedConfigPage(std::shared_ptr<ToolsSources> sources, QObject *parent = nullptr);

    // Asks with resetTip; on confirmation the DNS block goes back to its
    // defaults (the override switch and everything else stay).
    Q_INVOKABLE void resetDns();
    // The step after a confirmation.
    Q_INVOKABLE void applyDnsReset();

private:
    std::shared_ptr<ToolsSources> m_sources;
};
