/*
 * Holds the log lines of the page, gives them stable positions and decides which pass the filter.
 * A list value is numbered by LogNumbering first, and the resulting snapshot goes to setLogs(),
 * which follows it through take() or, while paused, extends the held lines through retainHead().
 * Both record what they did in m_change before stateChanged is emitted, so a listener can update
 * its rows from lastChange() instead of comparing all lines. The helpers at the end place the
 * scroll hint and colour the level badge.
 */
#include "pages/logs/log_list_controller.h"

#include <algorithm>
#include <cmath>

LogSnapshot LogNumbering::number(const FixedList<Log> &list)
{
    const qint64 revision = list.revision();
    const qint64 size = list.size();
    // Revision 1200 with 1000 lines and base 0 gives a first number of 200 and m_next 1200. If a
    // new list then arrives with revision 7 and 5 lines, the base becomes 1200 - 2 = 1198, so its
    // first line gets 1200 and no number is used twice.
    if (revision < m_lastRevision) // the list was started afresh
        m_base = m_next - (revision - size);
    m_lastRevision = revision;
    const qint64 first = m_base + revision - size;
    m_next = std::max(m_next, first + size);
    return LogSnapshot(list, first);
}

LogFilter::LogFilter(const QStringList &keywords, const QString &query) : m_keywords(keywords), m_query(query.toLower())
{
    for (int i = 0; i < kLevels; ++i) {
        const QString level = enumName(LogLevel(i));
        // No keywords let every level pass; two different ones let none pass, since a line has a
        // single level.
        const bool passes = std::all_of(keywords.begin(), keywords.end(), [&](const QString &k) { return k == level; });
        m_levelPasses[size_t(i)] = passes;
        m_levelMatches[size_t(i)] = passes && level.contains(m_query);
    }
}

bool LogFilter::passes(const LogLine &line) const
{
    const auto level = size_t(enumIndex(line.log.logLevel));
    return m_levelMatches[level] || (m_levelPasses[level] && line.key.contains(m_query));
}

bool LogFilter::narrows(const LogFilter &previous) const
{
    // Text that contains the longer query also contains the old one inside it, as with "err" and
    // then "error". Extra keywords can only exclude more levels.
    return m_query.contains(previous.m_query)
           && std::all_of(previous.m_keywords.begin(), previous.m_keywords.end(),
                          [&](const QString &k) { return m_keywords.contains(k); });
}

LogListController::LogListController(QObject *parent) : QObject(parent) {}

QList<qint64> LogListController::shownPositions() const
{
    QList<qint64> shown;
    qint64 position = m_dropped;
    for (const LogLine &line : m_lines) {
        if (m_filter.passes(line))
            shown.append(position);
        ++position;
    }
    return shown;
}

LogsState LogListController::state() const
{
    LogsState state;
    state.logs.reserve(size());
    for (const LogLine &line : m_lines)
        state.logs.append(line.log);
    state.keywords = m_keywords;
    state.query = m_query;
    state.autoScrollToEnd = m_autoScrollToEnd;
    return state;
}

void LogListController::dropFront(qsizetype count)
{
    for (qsizetype i = 0; i < count; ++i)
        m_lines.pop_front();
    // Raising the offset by the same count keeps the positions of the remaining lines: with an
    // offset of 10 and 3 lines dropped, the line at position 13 becomes index 0 and is still 13.
    m_dropped += count;
}

void LogListController::append(const LogSnapshot &incoming, qsizetype from, qsizetype to)
{
    if (from >= to)
        return;
    // Only the first append of a change sets this, and before any push, so it names the first new
    // line.
    if (m_change.appendedFrom < 0)
        m_change.appendedFrom = endPosition();
    for (qsizetype i = from; i < to; ++i) {
        const Log &log = incoming.at(i);
        m_lines.push_back(LogLine{incoming.seqAt(i), log, log.payload.toLower()});
    }
}

// The first keep held lines, then incoming[from, to), all under new positions
// (the rows shown so far are then all stale).
void LogListController::rebuild(qsizetype keep, const LogSnapshot &incoming, qsizetype from, qsizetype to)
{
    // Copied out before dropFront() empties the deque. With offset 10, 5 lines and keep 2, the
    // offset moves to 15 and the kept lines return as 15 and 16, so no old position is reused.
    std::deque<LogLine> kept(m_lines.begin(), m_lines.begin() + keep);
    dropFront(size());
    m_lines = std::move(kept);
    append(incoming, from, to);
    m_change.rebuilt = true;
}

// The lines become incoming: the held lines it no longer has go from the
// front and its newer lines are appended, when what is held is the start of
// incoming; otherwise the lines are taken afresh.
bool LogListController::take(const LogSnapshot &incoming)
{
    const qsizetype n = incoming.size();
    if (n == 0) {
        if (m_lines.empty())
            return false;
        dropFront(size());
        return true;
    }
    const qint64 first = incoming.firstSeq();
    const auto kept = std::lower_bound(m_lines.begin(), m_lines.end(), first,
                                       [](const LogLine &line, qint64 seq) { return line.seq < seq; });
    const qsizetype stale = qsizetype(kept - m_lines.begin());
    dropFront(stale);
    const qsizetype held = size();
    // Matching ends and count prove there is no gap. Held 100 to 149 against incoming 120 to 169
    // drops 20 lines, leaves 30 (149 - 120 = 29) and appends incoming from index 30, which is 150.
    // A gap can arise after a pause, when retention stopped at its limit.
    const bool startOfIncoming =
        held == 0 || (m_lines.front().seq == first && m_lines.back().seq - first == held - 1 && held <= n);
    if (!startOfIncoming) {
        rebuild(0, incoming, 0, n);
        return true;
    }
    append(incoming, held, n);
    return stale > 0 || held < n;
}

// retainTrimmedHead without copying: the held lines before the first line of
// incoming, then incoming, cut to the first kRetainedHeadLimit lines.
bool LogListController::retainHead(const LogSnapshot &incoming)
{
    if (m_lines.empty() || incoming.isEmpty())
        return take(incoming);
    const qint64 first = incoming.firstSeq();
    if (m_lines.front().seq == first)
        return take(incoming);
    const auto at = std::lower_bound(m_lines.begin(), m_lines.end(), first,
                                     [](const LogLine &line, qint64 seq) { return line.seq < seq; });
    // When the first incoming line is not held, all held lines count as the head.
    const qsizetype found = at != m_lines.end() && at->seq == first ? qsizetype(at - m_lines.begin()) : size();
    const qsizetype head = std::min(found, kRetainedHeadLimit);
    // With a limit of 100, held 0 to 79 and incoming 30 to 109, the head is 30, wanted 70 and tail
    // 50, so incoming[50, 70) brings 80 to 99. Later updates then find tail equal to wanted and
    // publish nothing: the paused list stands still.
    const qsizetype wanted = std::min(incoming.size(), kRetainedHeadLimit - head);
    // The held lines from found on are already incoming's first ones when
    // they run on without a gap.
    const qsizetype tail = size() - found;
    const bool tailIsStart = tail == 0 || m_lines.back().seq - first == tail - 1;
    if (found > head || !tailIsStart || tail > wanted) {
        rebuild(head, incoming, 0, wanted);
        return true;
    }
    append(incoming, tail, wanted);
    return tail < wanted;
}

void LogListController::publish() { emit stateChanged(); }

void LogListController::setLogs(const LogSnapshot &incoming)
{
    m_change = {};
    if (m_autoScrollToEnd ? take(incoming) : retainHead(incoming))
        publish();
}

void LogListController::setAutoScrollToEnd(bool value)
{
    if (value == m_autoScrollToEnd)
        return;
    m_change = {};
    m_autoScrollToEnd = value;
    publish();
}

void LogListController::resumeAutoScrollToEnd(const LogSnapshot &lines)
{
    m_change = {};
    const bool resumed = !m_autoScrollToEnd;
    m_autoScrollToEnd = true;
    // take() stands first so that the short circuit cannot skip it.
    if (take(lines) || resumed)
        publish();
}

void LogListController::setFilter(QStringList keywords, QString query)
{
    LogFilter next(keywords, query);
    m_change = {};
    m_change.filterChanged = true;
    // Compared before m_filter is replaced, as the old filter is needed here.
    m_change.narrowed = next.narrows(m_filter);
    m_filter = std::move(next);
    m_keywords = std::move(keywords);
    m_query = std::move(query);
    publish();
}

void LogListController::search(const QString &query)
{
    if (query != m_query)
        setFilter(m_keywords, query);
}

void LogListController::updateKeywords(const QStringList &keywords)
{
    if (keywords != m_keywords)
        setFilter(keywords, m_query);
}

qsizetype thumbHintIndex(double position, qsizetype count)
{
    if (count <= 0)
        return -1;
    // NaN is replaced first because std::clamp would let it through to lround. Position 0.5 of 4
    // lines gives 1.5, rounded to index 2.
    const double clamped = std::clamp(std::isnan(position) ? 0.0 : position, 0.0, 1.0);
    return qsizetype(std::lround(clamped * double(count - 1)));
}

double colorLuminance(const QColor &color)
{
    auto linear = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

LogBadgeColors logBadgeColors(const std::optional<QColor> &levelColor, const QColor &primary, const QColor &onSurface)
{
    QColor background = levelColor.value_or(primary);
    background.setAlphaF(0.15f);
    // Pure yellow has luminance 0.2126 + 0.7152 = 0.9278, so its text takes the on-surface colour.
    const bool useOnSurface = !levelColor || colorLuminance(*levelColor) > 0.5;
    return {background, useOnSurface ? onSurface : *levelColor};
}
