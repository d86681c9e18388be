#pragma once
// What the logs page holds and shows: the lines it keeps (which may run ahead
// of the bounded log list while the user has paused), the level keywords and
// the search text, and the rules that pick, place and colour the shown lines.
//
// The page holds up to the whole bounded list and follows it at a few updates
// a second, so nothing here walks or copies every line on an update: lines are
// taken from the list as they arrive (each lower-cased once for the search),
// dropped from the front as the list drops them, and only a filter change
// looks at every held line.

#include "enums/enums.h"
#include "foundation/fixed_list.h"
#include "models/list_state.h"

#include <QColor>
#include <QObject>

#include <array>
#include <deque>
#include <optional>

// A held line: its place in the log's stream (which tells it apart from an
// equal-looking later one), the record, and its payload lower-cased for the
// search.
struct LogLine {
    qint64 seq = 0;
    Log log;
    QString key;
    // The payload as shown (masked), made when the line is first shown.
    mutable std::optional<QString> masked;
};

// The bounded log list at one revision, with the stream number of its first
// line. It reads the list's shared storage, which later appends change: use
// it at once, never keep it.
class LogSnapshot {
public:
    LogSnapshot() = default;
    LogSnapshot(FixedList<Log> list, qint64 firstSeq)
        : m_list(std::move(list)), m_first(firstSeq), m_size(m_list.size())
    {
    }
    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    qint64 firstSeq() const { return m_first; }
    qint64 seqAt(qsizetype index) const { return m_first + index; }
    const Log &at(qsizetype index) const { return m_list[index]; }

private:
    FixedList<Log> m_list;
    qint64 m_first = 0;
    qsizetype m_size = 0;
};

// Numbers the lines of successive values of the bounded log list. The list
// counts its appends; a list started afresh (its count falls) continues the
// numbering after the highest number given so far.
class LogNumbering {
public:
    LogSnapshot number(const FixedList<Log> &list);

private:
    qint64 m_base = 0;
    qint64 m_lastRevision = -1;
    qint64 m_next = 0;
};

// The keywords and the query, prepared once: a line passes when every keyword
// is its level's name and the lower-cased query occurs in its lower-cased
// payload or in its level name.
class LogFilter {
public:
    LogFilter(const QStringList &keywords = {}, const QString &query = {});
    bool passes(const LogLine &line) const;
    // Every line this filter passes, previous passed too (a keyword added,
    // the query lengthened around the old one).
    bool narrows(const LogFilter &previous) const;

private:
    static constexpr int kLevels = enumCount<LogLevel>();
    QStringList m_keywords;
    QString m_query;
    // By level: passes the keywords; passes the keywords whatever the payload
    // (the level name holds the query).
    std::array<bool, kLevels> m_levelPasses{};
    std::array<bool, kLevels> m_levelMatches{};
};

// The page's state: publishes only on a change (lines added or dropped, the
// flag, the query or the keywords). The held lines have positions that rise
// by one from firstPosition() and stay with a line while it is held; a
// position is never given to another line.
class LogListController : public QObject {
    Q_OBJECT
public:
    // What the last published change did.
    struct Change {
        // The lines were replaced as a whole (positions all new).
        bool rebuilt = false;
        // Position of the first line appended at the end; -1 when none.
        qint64 appendedFrom = -1;
        bool filterChanged = false;
        // The new filter passes only lines that the previous one passed.
        bool narrowed = false;
    };

    explicit LogListController(QObject *parent = nullptr);

    bool autoScrollToEnd() const { return m_autoScrollToEnd; }
    const QString &query() const { return m_query; }
    const QStringList &keywords() const { return m_keywords; }
    const LogFilter &filter() const { return m_filter; }
    const Change &lastChange() const { return m_change; }

    qsizetype size() const { return qsizetype(m_lines.size()); }
    qint64 firstPosition() const { return m_dropped; }
    qint64 endPosition() const { return m_dropped + qint64(m_lines.size()); }
    const LogLine &lineAt(qint64 position) const { return m_lines[size_t(position - m_dropped)]; }

    // The positions of the lines that pass, filtered from scratch.
    QList<qint64> shownPositions() const;
    // The state as a record; copies every line (for checks, not for the page).
    LogsState state() const;

    // Following: takes incoming as the lines. Paused: keeps the lines that the
    // bounded list has dropped in front of it (at most kRetainedHeadLimit).
    void setLogs(const LogSnapshot &incoming);
    void setAutoScrollToEnd(bool value);
    void resumeAutoScrollToEnd(const LogSnapshot &lines);
    void search(const QString &query);
    void updateKeywords(const QStringList &keywords);

signals:
    void stateChanged();

private:
    bool take(const LogSnapshot &incoming);
    bool retainHead(const LogSnapshot &incoming);
    void append(const LogSnapshot &incoming, qsizetype from, qsizetype to);
    void dropFront(qsizetype count);
    void rebuild(qsizetype keep, const LogSnapshot &incoming, qsizetype from, qsizetype to);
    void setFilter(QStringList keywords, QString query);
    void publish();

    std::deque<LogLine> m_lines;
    qint64 m_dropped = 0;
    QStringList m_keywords;
    QString m_query;
    LogFilter m_filter;
    bool m_autoScrollToEnd = true;
    Change m_change;
};

// The line the scroll thumb's hint names: round(position × (count − 1)),
// position clamped to 0 … 1; −1 for an empty list.
qsizetype thumbHintIndex(double position, qsizetype count);

// The level badge of the detail dialog: the level colour (the primary colour
// when the level has none) at 15 % as background; the level colour as text,
// but the on-surface colour when the level has none or is light (luminance
// above 0.5).
struct LogBadgeColors {
    QColor background;
    QColor text;
};
LogBadgeColors logBadgeColors(const std::optional<QColor> &levelColor, const QColor &primary, const QColor &onSurface);
// Relative luminance (0 … 1) of an sRGB colour.
double colorLuminance(const QColor &color);
