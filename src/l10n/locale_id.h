#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// A locale as the language setting and the language pickers see it: a
// language code, an optional script code and an optional country code.
// Unlike QLocale it keeps whether a script (or a country) was given at all,
// and an empty country apart from a missing one.
struct LocaleId {
    QString languageCode;
    std::optional<QString> scriptCode;
    std::optional<QString> countryCode;

    LocaleId() = default;
    explicit LocaleId(QString language, std::optional<QString> country = std::nullopt,
                      std::optional<QString> script = std::nullopt)
        : languageCode(std::move(language)), scriptCode(std::move(script)), countryCode(std::move(country))
    {
    }

    // Language, then "_" and the script, then "_" and the country, each where
    // present and not empty: "en", "zh_CN", "zh_Hant_TW".
    QString toString() const;

    // Reads a system or BCP 47 style name ("zh-Hant-TW", "en_GB", "fr"): the
    // separators "-" and "_" are both accepted, a four-letter second part is a
    // script (title-cased), a two-letter or three-digit part a country (upper-cased);
    // anything after the country (variants, "@" or "." suffixes) is ignored.
    static LocaleId fromName(const QString &name);

    bool operator==(const LocaleId &) const = default;
};

// The stored language setting back to a locale: split at "_" into language,
// [script,] country, used unchanged; nothing for none, an empty text or more
// than three parts.
std::optional<LocaleId> getLocaleForString(const std::optional<QString> &text);

// The system's preferred locales, most preferred first, as the platform reports them.
QStringList systemPreferredLocaleNames();
