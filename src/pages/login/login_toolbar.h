#pragma once
// The sign-in toolbar's rules ("LoginPageToolbar"): the language menu
// (Default, then en, ja, ko, ru, vi, zh_CN, zh_TW), the theme menu (Auto,
// Light, Dark, the pure-black switch, the theme page) and the
// customer-service button while the remote configuration names an address.
// Choices write a copy of the settings record with one field changed.

#include "models/props.h"
#include "providers/cell.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

struct LoginToolbarSources {
    std::shared_ptr<cells::Cell<AppSettingProps>> appSetting;
    std::shared_ptr<cells::Cell<ThemeProps>> themeSetting;
    // The held configuration's "crisp" address ("" without one) and its changes.
    std::function<QString()> customerServiceAddress;
    std::function<QMetaObject::Connection(QObject *context, std::function<void()> fn)> onRemoteConfigChanged;
    // The theme page (a side sheet of at most 350, a pushed page on mobile).
    std::function<void(QObject *context)> openThemeView;
    std::function<void(QObject *context)> openCustomerService;
};

namespace LoginToolbar {

inline constexpr double kThemeViewMaxWidth = 350;

// "system", then the seven languages.
QStringList languageValues();
// The menu label of a value: `defaultText` for "system", else the catalogue
// message named by the value (the value itself when none).
QString languageLabel(const QString &value);
// The value whose entry carries the check mark for a stored locale text.
QString checkedLanguage(const std::optional<QString> &locale);
// The settings after choosing an entry ("system" stores no locale).
AppSettingProps chooseLanguage(AppSettingProps props, const QString &value);
// "system", "light", "dark".
QString themeValue(ThemeMode mode);
std::optional<ThemeMode> themeModeFor(const QString &value);

} // namespace LoginToolbar

class LoginToolbarModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The button's label: "" when no locale is set.
    Q_PROPERTY(QString languageLabel READ languageLabel NOTIFY changed)
    // [{value, label, checked}] in menu order.
    Q_PROPERTY(QVariantList languages READ languages NOTIFY changed)
    // The menu's values in order: fixed, so the menu's entries outlive a
    // change of language made through one of them.
    Q_PROPERTY(QStringList languageValues READ languageValues CONSTANT)
    Q_PROPERTY(QString themeMode READ themeMode NOTIFY changed)
    Q_PROPERTY(bool pureBlack READ pureBlack NOTIFY changed)
    Q_PROPERTY(bool customerServiceVisible READ customerServiceVisible NOTIFY changed)
public:
    explicit LoginToolbarModel(QObject *parent = nullptr);
    LoginToolbarModel(LoginToolbarSources sources, QObject *parent = nullptr);

    static void setDefaultSources(LoginToolbarSources sources);

    QString languageLabel() const;
    QVariantList languages() const;
    QStringList languageValues() const { return LoginToolbar::languageValues(); }
    QString themeMode() const;
    bool pureBlack() const;
    bool customerServiceVisible() const;

    Q_INVOKABLE void chooseLanguage(const QString &value);
    // "system", "light", "dark" or "settings" (opens the theme page).
    Q_INVOKABLE void chooseTheme(const QString &value, QObject *context = nullptr);
    Q_INVOKABLE void setPureBlack(bool on);
    Q_INVOKABLE void openCustomerService(QObject *context = nullptr);

signals:
    void changed();

private:
    LoginToolbarSources m_sources;
};
