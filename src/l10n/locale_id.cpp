/*
 * Converts between LocaleId and its text forms, and lists the system's locale names. There are two
 * readers: fromName() normalises loosely written platform names, while getLocaleForString() takes
 * the parts of a stored setting unchanged.
 */
#include "l10n/locale_id.h"

#include <QLocale>
#include <QRegularExpression>

QString LocaleId::toString() const
{
    QString out = languageCode;
    // A missing and an empty part are both left out, so two locales that differ under operator==
    // can share one text.
    if (scriptCode && !scriptCode->isEmpty())
        out += QLatin1Char('_') + *scriptCode;
    if (countryCode && !countryCode->isEmpty())
        out += QLatin1Char('_') + *countryCode;
    return out;
}

LocaleId LocaleId::fromName(const QString &name)
{
    QString trimmed = name.trimmed();
    // POSIX names may carry an encoding or modifier: "de_DE.UTF-8@euro".
    const qsizetype cut = trimmed.indexOf(QRegularExpression(QStringLiteral("[.@]")));
    // Without the cut, "de_DE.UTF-8@euro" would split into "de", "DE.UTF" and "8@euro", and the
    // country would be lost.
    if (cut >= 0)
        trimmed.truncate(cut);
    const QStringList parts = trimmed.split(QRegularExpression(QStringLiteral("[-_]")), Qt::SkipEmptyParts);
    LocaleId id;
    if (parts.isEmpty())
        return id;
    id.languageCode = parts.first().toLower();
    qsizetype next = 1;
    static const QRegularExpression scriptForm(QStringLiteral("^[A-Za-z]{4}$"));
    static const QRegularExpression countryForm(QStringLiteral("^([A-Za-z]{2}|[0-9]{3})$"));
    // The index moves on only past a script, so the same part can still be tried as a country.
    // "zh-hant-tw" gives zh, Hant, TW; in "en_GB" the second part fails as a script and becomes
    // the country.
    if (next < parts.size() && scriptForm.match(parts.at(next)).hasMatch()) {
        const QString &s = parts.at(next);
        id.scriptCode = s.left(1).toUpper() + s.mid(1).toLower();
        ++next;
    }
    if (next < parts.size() && countryForm.match(parts.at(next)).hasMatch())
        id.countryCode = parts.at(next).toUpper();
    return id;
}

std::optional<LocaleId> getLocaleForString(const std::optional<QString> &text)
{
    // An empty setting means the same as none: follow the system.
    if (!text || text->isEmpty())
        return std::nullopt;
    // Empty parts are kept here: "zh_" yields a country that is present but empty. With three
    // parts the script stands in the middle, while the constructor takes the country first.
    const QStringList parts = text->split(QLatin1Char('_'));
    switch (parts.size()) {
    case 1: return LocaleId(parts.at(0));
    case 2: return LocaleId(parts.at(0), parts.at(1));
    case 3: return LocaleId(parts.at(0), parts.at(2), parts.at(1));
    default: return std::nullopt;
    }
}

QStringList systemPreferredLocaleNames()
{
    QStringList names = QLocale::system().uiLanguages();
    if (names.isEmpty())
        names.append(QLocale::system().name());
    return names;
}
