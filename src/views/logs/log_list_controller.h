#pragma once
// What the logs page holds and shows: the lines it keeps (which may run ahead
// of the bounded log list while the user has paused), the level keywords and
// the search text, and the rules that pick, place and colour the shown lines.

#include "foundation/fixed_list.h"
#include "models/list_state.h"

#include <QColor>
#include <QObject>

#include <optional>

// A line with the place it had in the log's stream, so that a line is told
// apart from an equal-looking later one.
struct NumberedLog {
    qint64 seq = 0;
    Log log;
};

// Numbers the lines of successive snapshots of the bounded log list. The list
// counts its appends; a list started afresh (its count falls) continues the
// numbering after the highest number given so far.
class LogNumbering {
public:
    QList<NumberedLog> number(const FixedList<Log> &list);

private:
    qint64 m_base = 0;
    qint64 m_lastRevision = -1;
    qint64 m_next = 0;
};

// The page's state: publishes a new LogsState only when it differs by value.
class LogListController : public QObject {
    Q_OBJECT
public:
    explicit LogListController(QObject *parent = nullptr);

    const LogsState &state() const { return m_state; }
    // The held lines with their numbers, in step with state().logs.
    const QList<NumberedLog> &lines() const { return m_lines; }

    // Following: takes incoming as the lines. Paused: keeps the lines that the
    // bounded list has dropped in front of it (at most kRetainedHeadLimit).
    void setLogs(const QList<NumberedLog> &incoming);
    void setAutoScrollToEnd(bool value);
    void resumeAutoScrollToEnd(const QList<NumberedLog> &lines);
    void search(const QString &query);
    void updateKeywords(const QStringList &keywords);

    // Indexes into lines() of the lines that pass the keywords and the query.
    QList<qsizetype> shownIndexes() const;

signals:
    void stateChanged();

private:
    void publish(LogsState next, QList<NumberedLog> lines);

    LogsState m_state;
    QList<NumberedLog> m_lines;
};

// Whether a line passes: every keyword is its level's name, and the
// lower-cased query occurs in its lower-cased payload or in the level name.
bool logPasses(const Log &log, const QStringList &keywords, const QString &query);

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
