#pragma once
// Which of the panel's notices this client presents, and the mark that keeps
// the dashboard's notice pop-up to once a day per user.
//
// Notices stay JSON objects with the panel's keys ("title", "content",
// "show", "tags", "created_at", "img_url"). The filters return new lists and
// never change a notice. A value of the wrong kind ("show" as a text or a
// real number, "tags" not a list, "created_at" not an integer) fails the
// whole list with a NoticeTypeError: the caller treats it like a failed fetch.

#include "foundation/clock.h"
#include "foundation/errors.h"
#include "foundation/json.h"

#include <QList>
#include <QString>

class Preferences;

class NoticeTypeError : public MessageException {
public:
    using MessageException::MessageException;
    QString kindName() const override { return QStringLiteral("TypeError"); }
};

namespace notices {

// The tags that name this client.
inline constexpr const char *kClientTags[] = {"OpenClash", "Pelnox"};
inline constexpr const char *kPopupKey = "notice_popup_last_read_date";

// "show" true or the integer 1. Throws NoticeTypeError for a text, a real
// number, a list or an object.
bool isShown(const Json &notice);
// A tag list holds a client tag (each element by its text form, exact and
// case-sensitive). Missing or null: false; not a list: NoticeTypeError.
bool noticeHasClientTag(const Json &tags);
// Shown notices meant for this client, newest "created_at" first (missing or
// null last; equal times keep their order).
QList<Json> filterNoticesForCurrentClient(const QList<Json> &notices);
// Shown notices in their given order.
QList<Json> filterShownNotices(const QList<Json> &notices);

// Trims the white space and line terminators of a script text: Unicode
// spaces, tabs, line and paragraph separators and U+FEFF (QString::trimmed
// keeps some of them).
QString scriptTrim(const QString &text);

// "notice_popup_last_read_date", with "_" and the trimmed user key when that
// is not empty.
QString noticePopupLastReadPrefsKey(const QString &userKey);
// Today's local date on the clock as "yyyy-MM-dd".
QString noticePopupTodayDateString(const Clock &clock);
// The mark equals today's date; false without one or without a store.
bool hasReadNoticePopupToday(const Preferences &prefs, const Clock &clock, const QString &userKey);
// Stores today's date under the user's key; false when the store is unavailable.
bool markNoticePopupReadToday(Preferences &prefs, const Clock &clock, const QString &userKey);

} // namespace notices
