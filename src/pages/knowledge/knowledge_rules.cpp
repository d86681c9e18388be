/*
 * Chooses the language code that knowledge requests carry and words the age and date of an
 * article. interfaceLanguage() finds the locale in use, from the setting or else from the language
 * shown, and languageCode() maps it to a code the panel files articles under. articleAge() picks a
 * unit and a count, which articleAgeText() puts into the interface language. Dates are given in
 * local time.
 */
#include "pages/knowledge/knowledge_rules.h"

#include "foundation/date_time.h"
#include "foundation/utils.h"
#include "l10n/l10n.h"
#include "models/props.h"
#include "providers/state_container.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>

#include <algorithm>

namespace knowledge {

namespace {

// Holds the replaceable source of the locale setting. While it is empty, currentLocaleSetting()
// reads the app's state container.
LocaleReader &localeReaderSlot()
{
    static LocaleReader reader;
    return reader;
}

// Retired codes and their current ones, as the locale type reads them.
QString canonicalLanguage(const QString &language)
{
    static const QHash<QString, QString> replaced{
        {QStringLiteral("iw"), QStringLiteral("he")}, {QStringLiteral("in"), QStringLiteral("id")}, {QStringLiteral("ji"), QStringLiteral("yi")},
        {QStringLiteral("jw"), QStringLiteral("jv")}, {QStringLiteral("mo"), QStringLiteral("ro")}, {QStringLiteral("tl"), QStringLiteral("fil")},
        {QStringLiteral("no"), QStringLiteral("nb")},
    };
    // A code that is not in the table is returned unchanged.
    return replaced.value(language, language);
}

QString canonicalRegion(const QString &region)
{
    static const QHash<QString, QString> replaced{
        {QStringLiteral("BU"), QStringLiteral("MM")}, {QStringLiteral("DD"), QStringLiteral("DE")}, {QStringLiteral("FX"), QStringLiteral("FR")},
        {QStringLiteral("TP"), QStringLiteral("TL")}, {QStringLiteral("YD"), QStringLiteral("YE")}, {QStringLiteral("ZR"), QStringLiteral("CD")},
    };
    return replaced.value(region, region);
}

QDateTime articleLocalTime(qint64 updatedAt) { return dateTimeFromUnixEpoch(updatedAt).toLocal().toQDateTime(); }

} // namespace

QString languageCode(const std::optional<QString> &localeSetting)
{
    const QString fallback = QStringLiteral("zh-CN");
    if (!localeSetting)
        return fallback;
    const QStringList parts = localeSetting->split(QLatin1Char('_'));
    // An empty setting splits into one empty part and so gets the fallback, as do settings of four
    // or more parts.
    if (parts.isEmpty() || parts.size() > 3 || parts.first().isEmpty())
        return fallback;
    const QString language = canonicalLanguage(parts.first());
    // The region is the last part, which skips a script in the middle: "zh_Hant_TW" gives TW and
    // so "zh-TW", while "zh_Hant" gives "Hant" and falls back to "zh-CN".
    const QString region = parts.size() >= 2 ? canonicalRegion(parts.last()) : QString();
    if (language == QLatin1String("zh"))
        return region == QLatin1String("TW") ? QStringLiteral("zh-TW") : fallback;
    // The panel's own web front-end asks (and administrators file articles)
    // under region codes; the articles of a language are listed only for the
    // code they were filed under.
    static const QHash<QString, QString> regionCoded = {
        {QStringLiteral("en"), QStringLiteral("en-US")}, {QStringLiteral("ja"), QStringLiteral("ja-JP")},
        {QStringLiteral("ko"), QStringLiteral("ko-KR")}, {QStringLiteral("ru"), QStringLiteral("ru-RU")},
        {QStringLiteral("vi"), QStringLiteral("vi-VN")},
    };
    // The region has no say outside Chinese: "en_GB" becomes "en-US", and "pt_BR", whose language
    // is not in the table, becomes plain "pt".
    return regionCoded.value(language, language);
}

void setLocaleReader(LocaleReader reader) { localeReaderSlot() = std::move(reader); }

std::optional<QString> currentLocaleSetting()
{
    // An installed reader has the last word: even its empty answer is returned without asking the
    // container.
    if (localeReaderSlot())
        return localeReaderSlot()();
    StateContainer *container = StateContainer::current();
    if (!container || !container->settings.appSetting)
        return std::nullopt;
    return container->settings.appSetting->value().locale;
}

std::optional<QString> interfaceLanguage()
{
    // An empty setting counts as no choice, just like an absent one, and leads to the language
    // actually shown.
    if (std::optional<QString> chosen = currentLocaleSetting(); chosen && !chosen->isEmpty())
        return chosen;
    return AppLocalizations::shownLanguageName();
}

Age articleAge(qint64 nowMs, qint64 updatedAt)
{
    const qint64 thenUs = dateTimeFromUnixEpoch(updatedAt).microsecondsSinceEpoch();
    // Both times are in microseconds here. An update time ahead of the clock is held at 0 and
    // reads as 0 minutes instead of a negative age.
    const qint64 difference = std::max<qint64>(0, nowMs * 1000 - thenUs);
    // Counts full spans of 24 hours, not calendar days, and division drops the rest: 90 minutes
    // gives 1 hour, 47 hours give 1 day, and from 7 full days on the date is used.
    const qint64 days = difference / 86'400'000'000LL;
    if (days == 0) {
        const qint64 hours = difference / 3'600'000'000LL;
        if (hours != 0)
            return Age{Age::Hours, hours, {}};
        return Age{Age::Minutes, difference / 60'000'000LL, {}};
    }
    if (days < 7)
        return Age{Age::Days, days, {}};
    return Age{Age::Date, 0, articleLocalTime(updatedAt).date().toString(QStringLiteral("yyyy-MM-dd"))};
}

QString articleAgeText(qint64 nowMs, qint64 updatedAt)
{
    const Age age = articleAge(nowMs, updatedAt);
    // The casts to int lose nothing: minutes stay below 60, hours below 24 and days below 7. A
    // date needs no wording and is returned after the switch.
    switch (age.unit) {
    case Age::Minutes:
        return appLocalizations().minutesAgo(int(age.count));
    case Age::Hours:
        return appLocalizations().hoursAgo(int(age.count));
    case Age::Days:
        return appLocalizations().daysAgo(int(age.count));
    case Age::Date:
        break;
    }
    return age.date;
}

QString articleDateText(qint64 updatedAt) { return articleLocalTime(updatedAt).toString(QStringLiteral("yyyy-MM-dd HH:mm")); }

} // namespace knowledge
