/*
 * Selects the panel's notices to present and keeps a dated read mark per user in the preferences.
 * Both filters decide on the "show" value first; the client filter then looks at the tags and
 * sorts what is left by creation time. A value of the wrong kind throws out of the running filter,
 * so the caller gets no partial list. Reading and writing the mark go through the same key and
 * date helpers, so a change to either helper makes marks stored before it unreadable.
 */
#include "common/notice/notice_client.h"

#include "common/preferences.h"
#include "foundation/async.h"

#include <QDateTime>

#include <algorithm>

namespace notices {

namespace {

// Integers, booleans and null have no name of their own here and come out as "value".
QString kindOf(const Json &value)
{
    if (value.is_string())
        return QStringLiteral("String");
    if (value.is_number_float())
        return QStringLiteral("double");
    if (value.is_array())
        return QStringLiteral("List");
    if (value.is_object())
        return QStringLiteral("Map");
    return QStringLiteral("value");
}

[[noreturn]] void typeError(const Json &value, const char *expected)
{
    throwError(NoticeTypeError(QStringLiteral("type '%1' is not a subtype of type '%2'").arg(kindOf(value), QString::fromLatin1(expected))));
}

// The text form of a tag element: texts as they are, null as "null",
// numbers in their decimal form.
QString tagText(const Json &tag)
{
    if (tag.is_string())
        return tag.get<QString>();
    if (tag.is_null())
        return QStringLiteral("null");
    if (tag.is_boolean())
        return tag.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    // 3.0 gives "3.0" and 2.5 gives "2.5"; 17 significant digits are enough to tell any two
    // doubles apart.
    if (tag.is_number_float()) {
        const double v = tag.get<double>();
        // A whole real number keeps its ".0", as the panel's scripts write it.
        if (v == double(qint64(v)))
            return QString::number(qint64(v)) + QStringLiteral(".0");
        return QString::number(v, 'g', 17);
    }
    // Integers arrive here, and so do nested lists and objects, which are compared as their JSON
    // text.
    return json::dump(tag);
}

// The sort key of a notice. Missing and null give 0, which puts such a notice behind those with a
// positive time.
qint64 createdAt(const Json &notice)
{
    if (!notice.is_object())
        return 0;
    const auto it = notice.find("created_at");
    if (it == notice.end() || it->is_null())
        return 0;
    if (!it->is_number_integer())
        typeError(*it, "int?");
    return it->is_number_unsigned() ? qint64(it->get<quint64>()) : it->get<qint64>();
}

const Json &field(const Json &notice, const char *key)
{
    // The result is a reference, either to this lasting null or into the notice itself, so the
    // notice must outlive its use.
    static const Json none;
    if (!notice.is_object())
        return none;
    const auto it = notice.find(key);
    return it == notice.end() ? none : *it;
}

// Differs from QString::trimmed at both ends of the choice: U+FEFF is in the set, U+0085 is not.
bool isScriptSpace(char16_t c)
{
    switch (c) {
    case 0x0009: case 0x000A: case 0x000B: case 0x000C: case 0x000D: case 0x0020: case 0x00A0:
    case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000: case 0xFEFF:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

} // namespace

bool isShown(const Json &notice)
{
    const Json &show = field(notice, "show");
    if (show.is_boolean())
        return show.get<bool>();
    if (show.is_null())
        return false;
    if (!show.is_number_integer())
        typeError(show, "int?");
    // Just 1 means shown; 0, 2 and negative numbers hide the notice without an error.
    return show.is_number_unsigned() ? show.get<quint64>() == 1 : show.get<qint64>() == 1;
}

bool noticeHasClientTag(const Json &tags)
{
    if (tags.is_null())
        return false;
    if (!tags.is_array())
        typeError(tags, "List<dynamic>?");
    // One matching element is enough, and the elements after it are not looked at.
    for (const Json &tag : tags) {
        const QString text = tagText(tag);
        for (const char *client : kClientTags)
            if (text == QLatin1String(client))
                return true;
    }
    return false;
}

QList<Json> filterNoticesForCurrentClient(const QList<Json> &notices)
{
    struct Kept {
        qint64 at;
        Json notice;
    };
    std::vector<Kept> kept;
    for (const Json &notice : notices) {
        // The order matters for errors: a hidden notice is skipped before its tags are read, and
        // one for another client before its "created_at", so wrong kinds there do not fail the
        // list.
        if (!isShown(notice) || !noticeHasClientTag(field(notice, "tags")))
            continue;
        // The time is read once here, which keeps a type error out of the sort's comparison.
        kept.push_back({createdAt(notice), notice});
    }
    // Times 5, none, 9, 5 come out as 9, 5, 5, none, with the two fives in their given order.
    std::stable_sort(kept.begin(), kept.end(), [](const Kept &a, const Kept &b) { return a.at > b.at; });
    QList<Json> out;
    out.reserve(qsizetype(kept.size()));
    for (Kept &k : kept)
        out.append(std::move(k.notice));
    return out;
}

// Reads neither tags nor "created_at", so wrong kinds in those fields cannot fail this list.
QList<Json> filterShownNotices(const QList<Json> &notices)
{
    QList<Json> out;
    for (const Json &notice : notices)
        if (isShown(notice))
            out.append(notice);
    return out;
}

QString scriptTrim(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // The bound stops a text of nothing but white space at begin == end, which gives an empty
    // result.
    while (begin < end && isScriptSpace(text.at(begin).unicode()))
        ++begin;
    while (end > begin && isScriptSpace(text.at(end - 1).unicode()))
        --end;
    return text.mid(begin, end - begin);
}

QString noticePopupLastReadPrefsKey(const QString &userKey)
{
    // Trimming makes " a " and "a" share one mark, under the key ending in "_a"; a blank user key
    // uses the plain key.
    const QString trimmed = scriptTrim(userKey);
    QString key = QString::fromLatin1(kPopupKey);
    if (!trimmed.isEmpty())
        key += QLatin1Char('_') + trimmed;
    return key;
}

QString noticePopupTodayDateString(const Clock &clock)
{
    return QDateTime::fromMSecsSinceEpoch(clock.nowMs()).toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd"));
}

bool hasReadNoticePopupToday(const Preferences &prefs, const Clock &clock, const QString &userKey)
{
    const std::optional<QString> stored = prefs.getString(noticePopupLastReadPrefsKey(userKey));
    // Any other date counts as unread, even a later one left behind after the clock was set back.
    return stored && *stored == noticePopupTodayDateString(clock);
}

bool markNoticePopupReadToday(Preferences &prefs, const Clock &clock, const QString &userKey)
{
    return prefs.setString(noticePopupLastReadPrefsKey(userKey), noticePopupTodayDateString(clock));
}

} // namespace notices
