#pragma once
// The text accessor: one member per message key, each returning the message
// in the current language, or its own English text where the current language
// has no catalogue or the catalogue lacks the key.

#include "l10n/intl/messages_all.h"
#include "l10n/locale_id.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class AppLocalizations {
public:
    // Makes the locale's language current and returns a new current instance.
    // Completes within the call; every instance gives the same texts.
    static std::shared_ptr<const AppLocalizations> load(const LocaleId &locale);
    // The locale name load() derives from a locale (before fitting to a catalogue).
    static QString localeNameFor(const LocaleId &locale);
    // The instance the last load() made; null before the first load.
    static std::shared_ptr<const AppLocalizations> current();
    // The current language name ("en", "zh_CN", "zh_Hans_CN", "fr_FR", ...),
    // none before the first load.
    static std::optional<QString> currentLanguageName();
    // The language the interface shows: the code of the catalogue its texts
    // come from ("en", "ja", "zh_CN", "zh_TW", ...), "en" when the current
    // language has none; none before the first load.
    static std::optional<QString> shownLanguageName();

#include "app_localizations_members.inc"

private:
    AppLocalizations() = default;
    friend const AppLocalizations &appLocalizations();

    static QString lookup(const QString &defaultText, const QString &key) { return intl::lookupMessage(defaultText, key); }
    static QString lookup(const QString &defaultText, const QString &key, const MessageArgs &args)
    {
        return intl::lookupMessage(defaultText, key, args);
    }
};

// The accessor that code without a view reaches texts through. The accessor
// keeps no state, so this follows every change of language; read before the
// first load it gives the English texts.
const AppLocalizations &appLocalizations();
inline const AppLocalizations &currentAppLocalizations() { return appLocalizations(); }

// A text looked up with no key: the default text itself names the message
// (the sign-in language menu labels a language by its locale name so).
QString lookupWithoutKey(const QString &defaultText);

// The locales the interface offers, in order: en, ja, ko, ru, vi, zh_CN, zh_TW.
const QList<LocaleId> &supportedLocales();

// Resolves a chosen locale (or, when none, the system's preferred locale names
// in order) to one of the supported locales: a Chinese locale with the
// traditional script or of Taiwan, Hong Kong or Macao gives zh_TW, any other
// Chinese one zh_CN, another supported language that language, and anything
// else English.
LocaleId resolveSupportedLocale(const std::optional<LocaleId> &chosen, const QStringList &preferredNames);

// The delegate the root view installs: supports a locale by its language alone.
class AppLocalizationDelegate {
public:
    static bool isSupported(const LocaleId &locale);
    static std::shared_ptr<const AppLocalizations> load(const LocaleId &locale) { return AppLocalizations::load(locale); }
    static bool shouldReload(const AppLocalizationDelegate &) { return false; }
};

class QmlTexts;
// Registers the QML singleton "L10n" (every text as a property that follows the
// language) under the module uri, once per process; returns it.
QmlTexts *registerQmlTexts(const char *uri = "Dravik.L10n");

// Emits languageChanged (on its own thread) after every load, so views that
// bound a text read it again.
class LanguageNotifier : public QObject {
    Q_OBJECT
public:
    static LanguageNotifier *instance();

signals:
    void languageChanged(const QString &localeName);

private:
    using QObject::QObject;
};
