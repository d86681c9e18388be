#pragma once
// Rules of the knowledge pages without a view: the panel language code of the
// chosen interface language, the relative time of an article row and the
// date of an article.

#include <QString>

#include <functional>
#include <optional>

namespace knowledge {

// The panel's language code for the interface language setting ("en",
// "zh_TW", ...): none (the system language is followed), or a text that is
// no locale, gives "zh-CN"; Chinese with the region TW "zh-TW", other
// Chinese "zh-CN"; English, Japanese, Korean, Russian and Vietnamese their
// region codes ("en-US", "ja-JP", "ko-KR", "ru-RU", "vi-VN"); any other
// language its canonical code ("iw" reads "he").
QString languageCode(const std::optional<QString> &localeSetting);

// The setting the knowledge pages read once per fetch; by default the run's
// settings cell. Tests install their own; an empty reader restores it.
using LocaleReader = std::function<std::optional<QString>()>;
void setLocaleReader(LocaleReader reader);
std::optional<QString> currentLocaleSetting();
// The language the knowledge pages ask in: the chosen interface language,
// or with none chosen ("Default") the language the interface shows
// (AppLocalizations::shownLanguageName); none before any language is loaded.
std::optional<QString> interfaceLanguage();

// How long ago an article was updated, in whole units; an update time later
// than now counts as now.
struct Age {
    enum Unit { Minutes, Hours, Days, Date };
    Unit unit = Minutes;
    qint64 count = 0;
    QString date; // "yyyy-MM-dd" (local) for Date
};
// nowMs and updatedAt: epoch milliseconds and the panel's epoch seconds (or
// milliseconds beyond 99,999,999,999).
Age articleAge(qint64 nowMs, qint64 updatedAt);
// The row text: "{n} minutes ago", "{n} hours ago", "{n} days ago" or the date.
QString articleAgeText(qint64 nowMs, qint64 updatedAt);
// "yyyy-MM-dd HH:mm" in local time.
QString articleDateText(qint64 updatedAt);

} // namespace knowledge
