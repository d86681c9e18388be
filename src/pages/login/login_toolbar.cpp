/*
 * Turns the stored app and theme settings into menu values for the sign-in toolbar and writes the
 * user's choices back. The free functions hold the mapping between stored values and menu values;
 * the model reads the settings cells through them on each getter call and keeps no copy of its
 * own. A choice goes through the cell's update, and the watch on that cell then emits changed so
 * that QML reads the getters again. A source may be missing, in which case getters fall back to a
 * default and actions do nothing.
 */
#include "pages/login/login_toolbar.h"
#include "l10n/follow_language.h"

#include "l10n/intl/messages_all.h"
#include "l10n/l10n.h"
#include "l10n/locale_id.h"

#include <QHash>

namespace LoginToolbar {

// The order here is the menu order, and the list also serves as the set of values that
// LoginToolbarModel::chooseLanguage accepts.
QStringList languageValues()
{
    return {QStringLiteral("system"), QStringLiteral("en"), QStringLiteral("ja"), QStringLiteral("ko"), QStringLiteral("ru"),
            QStringLiteral("vi"), QStringLiteral("zh_CN"), QStringLiteral("zh_TW")};
}

QString languageLabel(const QString &value)
{
    if (value == QLatin1String("system"))
        return appLocalizations().defaultText();
    // Each language's own name, as every catalogue holds it under its code.
    static const QHash<QString, QString> ownNames{
        {QStringLiteral("en"), QStringLiteral("English")},         {QStringLiteral("ja"), QStringLiteral("日本語")},
        {QStringLiteral("ko"), QStringLiteral("한국어")},           {QStringLiteral("ru"), QStringLiteral("Русский")},
        {QStringLiteral("vi"), QStringLiteral("Tiếng Việt")},      {QStringLiteral("zh_CN"), QStringLiteral("中文简体")},
        {QStringLiteral("zh_TW"), QStringLiteral("中文繁体")},
    };
    // A value without an entry is looked up under itself: "zh_CN" looks for the message "中文简体",
    // while an unlisted "fr" looks for "fr".
    return intl::lookupMessage(ownNames.value(value, value), value);
}

// A locale that is absent or cannot be read as one checks the "system" entry.
QString checkedLanguage(const std::optional<QString> &locale)
{
    const std::optional<LocaleId> id = getLocaleForString(locale);
    if (!id)
        return QStringLiteral("system");
    return id->toString();
}

AppSettingProps chooseLanguage(AppSettingProps props, const QString &value)
{
    if (value == QLatin1String("system"))
        props.locale.reset();
    else
        props.locale = value;
    return props;
}

// Modes other than light and dark share the "system" value, so a menu entry is found for each
// mode.
QString themeValue(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::light:
        return QStringLiteral("light");
    case ThemeMode::dark:
        return QStringLiteral("dark");
    default:
        return QStringLiteral("system");
    }
}

std::optional<ThemeMode> themeModeFor(const QString &value)
{
    if (value == QLatin1String("system"))
        return ThemeMode::system;
    if (value == QLatin1String("light"))
        return ThemeMode::light;
    if (value == QLatin1String("dark"))
        return ThemeMode::dark;
    return std::nullopt;
}

} // namespace LoginToolbar

namespace {

// The default constructor copies these sources, so setDefaultSources affects only models built
// after it.
LoginToolbarSources &toolbarDefaults()
{
    static LoginToolbarSources sources;
    return sources;
}

} // namespace

LoginToolbarModel::LoginToolbarModel(QObject *parent) : LoginToolbarModel(toolbarDefaults(), parent) {}

LoginToolbarModel::LoginToolbarModel(LoginToolbarSources sources, QObject *parent) : QObject(parent), m_sources(std::move(sources))
{
    followLanguage(this);
    // Each source is optional and is tested before it is watched; the signal is the same for all,
    // so one change refreshes every notifying property.
    if (m_sources.appSetting)
        cells::watchWhileAlive(this, m_sources.appSetting, [this]() { emit changed(); });
    if (m_sources.themeSetting)
        cells::watchWhileAlive(this, m_sources.themeSetting, [this]() { emit changed(); });
    if (m_sources.onRemoteConfigChanged)
        m_sources.onRemoteConfigChanged(this, [this]() { emit changed(); });
}

void LoginToolbarModel::setDefaultSources(LoginToolbarSources sources) { toolbarDefaults() = std::move(sources); }

QString LoginToolbarModel::languageLabel() const
{
    if (!m_sources.appSetting)
        return QString();
    const QString checked = LoginToolbar::checkedLanguage(m_sources.appSetting->value().locale);
    // The button shows no text for the system language, although the menu's own "system" entry
    // does have a label.
    return checked == QLatin1String("system") ? QString() : LoginToolbar::languageLabel(checked);
}

QVariantList LoginToolbarModel::languages() const
{
    // Without a settings cell the locale counts as unset, which puts the check mark on "system".
    const QString checked =
        LoginToolbar::checkedLanguage(m_sources.appSetting ? m_sources.appSetting->value().locale : std::optional<QString>());
    QVariantList out;
    for (const QString &value : LoginToolbar::languageValues())
        out.append(QVariantMap{{QStringLiteral("value"), value},
                               {QStringLiteral("label"), LoginToolbar::languageLabel(value)},
                               {QStringLiteral("checked"), value == checked}});
    return out;
}

QString LoginToolbarModel::themeMode() const
{
    return LoginToolbar::themeValue(m_sources.themeSetting ? m_sources.themeSetting->value().themeMode : ThemeMode::system);
}

bool LoginToolbarModel::pureBlack() const { return m_sources.themeSetting && m_sources.themeSetting->value().pureBlack; }

bool LoginToolbarModel::customerServiceVisible() const
{
    // Both the function and the address it returns may be empty; the function is tested first
    // because calling an empty std::function throws.
    return m_sources.customerServiceAddress && !m_sources.customerServiceAddress().isEmpty();
}

void LoginToolbarModel::chooseLanguage(const QString &value)
{
    // Values outside the menu are dropped here, so an arbitrary string from QML is not stored as
    // the locale.
    if (!m_sources.appSetting || !LoginToolbar::languageValues().contains(value))
        return;
    // The lambda holds value by reference, so it relies on update calling it before returning.
    m_sources.appSetting->update([&value](const AppSettingProps &props) { return LoginToolbar::chooseLanguage(props, value); });
}

void LoginToolbarModel::chooseTheme(const QString &value, QObject *context)
{
    // "settings" is an action rather than a mode, so it is handled before the mode lookup and
    // leaves the stored theme alone.
    if (value == QLatin1String("settings")) {
        if (m_sources.openThemeView)
            m_sources.openThemeView(context);
        return;
    }
    const auto mode = LoginToolbar::themeModeFor(value);
    // An unknown value gives no mode and changes nothing, instead of falling back to "system".
    if (!mode || !m_sources.themeSetting)
        return;
    // Only the mode is replaced in the copied record, so the pure-black switch survives a change
    // of theme.
    m_sources.themeSetting->update([mode](ThemeProps props) {
        props.themeMode = *mode;
        return props;
    });
}

void LoginToolbarModel::setPureBlack(bool on)
{
    if (!m_sources.themeSetting)
        return;
    m_sources.themeSetting->update([on](ThemeProps props) {
        props.pureBlack = on;
        return props;
    });
}

void LoginToolbarModel::openCustomerService(QObject *context)
{
    if (m_sources.openCustomerService)
        m_sources.openCustomerService(context);
}
