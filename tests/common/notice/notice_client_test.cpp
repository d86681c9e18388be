// Which notices this client shows, in what order, and the daily pop-up mark
// in a real preference file on a fake clock.
#include "common/notice/notice_client.h"
#include "common/preferences.h"
#include "support/fake_clock.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using notices::filterNoticesForCurrentClient;
using notices::filterShownNotices;

namespace {

Json notice(const char *jsonText) { return json::parse(QByteArray(jsonText)); }

// Reduces a filtered list to its ids, so a test can compare selection and order in one step; a
// notice without an id shows up as -1.
QList<qint64> ids(const QList<Json> &list)
{
    QList<qint64> out;
    for (const Json &n : list)
        out.append(n.value("id", qint64(-1)));
    return out;
}

// The flag chooses the filter to run. Only NoticeTypeError counts as the expected failure; any
// other exception passes through and fails the test.
bool throwsTypeError(const QList<Json> &list, bool clientFilter)
{
    try {
        if (clientFilter)
            filterNoticesForCurrentClient(list);
        else
            filterShownNotices(list);
    } catch (const NoticeTypeError &) {
        return true;
    }
    return false;
}

} // namespace

TEST(ClientNoticeFilter, ShowValues)
{
    struct Case {
        const char *show;
        bool listed;
    };
    // Just true and the whole number 1 show a notice. Other whole numbers, such as 2 or -1, hide
    // it without being an error.
    const Case cases[] = {{"true", true}, {"1", true}, {"false", false}, {"0", false}, {"null", false}, {"2", false}, {"-1", false}};
    for (const Case &c : cases) {
        // The tag is one this client accepts, so "show" alone decides the result in both filters.
        const QList<Json> list{notice((std::string(R"({"id": 1, "tags": ["OpenClash"], "show": )") + c.show + "}").c_str())};
        EXPECT_EQ(filterNoticesForCurrentClient(list).size(), c.listed ? 1 : 0) << c.show;
        EXPECT_EQ(filterShownNotices(list).size(), c.listed ? 1 : 0) << c.show;
    }
    // A missing "show" hides the notice.
    EXPECT_TRUE(filterShownNotices({notice(R"({"id": 1, "tags": ["Pelnox"]})")}).isEmpty());
}

TEST(ClientNoticeFilter, ShowOfAnotherKindFailsTheWholeList)
{
    // 1.0 is a fraction type in JSON, so it fails although it equals 1.
    for (const char *show : {R"("1")", "1.0", "[1]", R"({"a": 1})"}) {
        // The first notice is valid on purpose: one bad neighbour fails the call instead of just
        // being left out.
        const QList<Json> list{notice(R"({"id": 1, "show": 1, "tags": ["Pelnox"]})"),
                               notice((std::string(R"({"id": 2, "tags": ["Pelnox"], "show": )") + show + "}").c_str())};
        EXPECT_TRUE(throwsTypeError(list, true)) << show;
        EXPECT_TRUE(throwsTypeError(list, false)) << show;
    }
}

TEST(ClientNoticeFilter, Tags)
{
    struct Case {
        const char *tags;
        bool listed;
    };
    // A tag must match exactly, including case and blanks, and one match among several tags is
    // enough. Entries that are not text are passed over, and a nested list is not searched.
    const Case cases[] = {
        {R"(["OpenClash"])", true},         {R"(["Pelnox"])", true},         {R"(["x", "Pelnox"])", true},
        {R"(["openclash"])", false},        {R"(["PELNOX"])", false},        {R"([" OpenClash"])", false},
        {R"(["Pelnox "])", false},          {"[]", false},                   {"null", false},
        {R"([null, 1, ["Pelnox"]])", false}, {R"(["OpenClash", "Pelnox"])", true},
    };
    for (const Case &c : cases) {
        const QList<Json> list{notice((std::string(R"({"id": 1, "show": true, "tags": )") + c.tags + "}").c_str())};
        EXPECT_EQ(filterNoticesForCurrentClient(list).size(), c.listed ? 1 : 0) << c.tags;
    }
    // Missing tags: not for this client; tags as one text: the list fails.
    EXPECT_TRUE(filterNoticesForCurrentClient({notice(R"({"id": 1, "show": true})")}).isEmpty());
    EXPECT_TRUE(throwsTypeError({notice(R"({"id": 1, "show": true, "tags": "Pelnox"})")}, true));
    // The shown filter asks nothing of the tags, and a hidden notice's tags are never read.
    EXPECT_EQ(filterShownNotices({notice(R"({"id": 1, "show": true, "tags": "Pelnox"})")}).size(), 1);
    EXPECT_TRUE(filterNoticesForCurrentClient({notice(R"({"id": 1, "show": false, "tags": "Pelnox"})")}).isEmpty());
}

TEST(ClientNoticeFilter, NewestFirstUndatedLastShownKeepsOrder)
{
    const QList<Json> list{notice(R"({"id": 5, "show": 1, "tags": ["Pelnox"], "created_at": 5})"),
                           notice(R"({"id": 0, "show": 1, "tags": ["Pelnox"]})"),
                           notice(R"({"id": 9, "show": 1, "tags": ["OpenClash"], "created_at": 9})"),
                           notice(R"({"id": 7, "show": 1, "tags": ["Pelnox"], "created_at": null})")};
    // The two dated notices come first as 9 and 5. Those with a missing or null date follow in
    // their input order, 0 before 7.
    EXPECT_EQ(ids(filterNoticesForCurrentClient(list)), (QList<qint64>{9, 5, 0, 7}));
    // This filter does not sort: the order is that of the input.
    EXPECT_EQ(ids(filterShownNotices(list)), (QList<qint64>{5, 0, 9, 7}));
    // The filters copy: the input is untouched.
    EXPECT_EQ(list[0]["id"], 5);
    // A date given as text fails even for a single notice, where sorting would have nothing to
    // compare.
    EXPECT_TRUE(throwsTypeError({notice(R"({"id": 1, "show": 1, "tags": ["Pelnox"], "created_at": "5"})")}, true));
}

TEST(NoticePopupMark, KeysTrimScriptWhiteSpace)
{
    struct Case {
        QString user;
        QString key;
    };
    // Trimming also covers the no-break space, the byte order mark, the line separator and the
    // wide ideographic space. A user with nothing left after trimming gets the bare key without an
    // underscore.
    const Case cases[] = {
        {QString(), QStringLiteral("notice_popup_last_read_date")},
        {QStringLiteral("  "), QStringLiteral("notice_popup_last_read_date")},
        {QStringLiteral("\t\r\n\u00a0\ufeff\u2028"), QStringLiteral("notice_popup_last_read_date")},
        {QStringLiteral(" a@b "), QStringLiteral("notice_popup_last_read_date_a@b")},
        {QStringLiteral("\ufeffa@b\u3000"), QStringLiteral("notice_popup_last_read_date_a@b")},
        {QStringLiteral("a@b"), QStringLiteral("notice_popup_last_read_date_a@b")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(notices::noticePopupLastReadPrefsKey(c.user), c.key) << c.user.toStdString();
}

TEST(NoticePopupMark, StaleAtLocalMidnightAndPerUser)
{
    QTemporaryDir dir;
    Preferences prefs(dir.path());
    // The time is built as local time, so the day change falls one minute later in whatever zone
    // the test runs.
    const qint64 lateEvening = QDateTime(QDate(2025, 3, 7), QTime(23, 59)).toMSecsSinceEpoch();
    FakeClock clock(lateEvening);
    EXPECT_EQ(notices::noticePopupTodayDateString(clock), QStringLiteral("2025-03-07"));
    EXPECT_FALSE(notices::hasReadNoticePopupToday(prefs, clock, QStringLiteral("a@b")));
    // The name is marked with blanks around it and read back without them; both lead to the same
    // key.
    EXPECT_TRUE(notices::markNoticePopupReadToday(prefs, clock, QStringLiteral(" a@b ")));
    EXPECT_EQ(prefs.getString(QStringLiteral("notice_popup_last_read_date_a@b")), QStringLiteral("2025-03-07"));
    EXPECT_TRUE(notices::hasReadNoticePopupToday(prefs, clock, QStringLiteral("a@b")));
    EXPECT_FALSE(notices::hasReadNoticePopupToday(prefs, clock, QStringLiteral("c@d")));
    // An empty user has the bare key, so another user's mark does not count for it.
    EXPECT_FALSE(notices::hasReadNoticePopupToday(prefs, clock, QString()));

    // One minute later it is the next local day.
    clock.advance(60'000);
    EXPECT_EQ(notices::noticePopupTodayDateString(clock), QStringLiteral("2025-03-08"));
    EXPECT_FALSE(notices::hasReadNoticePopupToday(prefs, clock, QStringLiteral("a@b")));
}

TEST(NoticePopupMark, UnavailableStoreReadsFalseAndWritesFalse)
{
    QTemporaryDir dir;
    // A folder where the store file should be: it cannot be read.
    QDir(dir.path()).mkpath(QString::fromLatin1(Preferences::kFileName));
    Preferences prefs(dir.path());
    FakeClock clock;
    // The failed write is reported by the return value, and the read after it says unread instead
    // of failing.
    EXPECT_FALSE(notices::markNoticePopupReadToday(prefs, clock, QStringLiteral("a@b")));
    EXPECT_FALSE(notices::hasReadNoticePopupToday(prefs, clock, QStringLiteral("a@b")));
}
