/*
 * Numbers the lines of log snapshots, keeps the page's state, and holds the rules that filter,
 * locate and colour lines. Each setter copies the state, changes the copy and passes it with its
 * lines to publish(), which signals only a real difference. Logs in the state are derived from the
 * numbered lines, so both must change together. Filtering leaves the held lines alone and yields
 * indexes into them.
 */
#include "views/logs/log_list_controller.h"

#include "enums/enums.h"

#include <cmath>

QList<NumberedLog> LogNumbering::number(const FixedList<Log> &list)
{
    const qint64 revision = list.revision();
    const qint64 size = list.size();
    // With base 0, revision 5 and size 3 the lines get 2, 3 and 4, and m_next becomes 5. If the
    // next snapshot has revision 1 and size 1, the base becomes 5 - (1 - 1) = 5, so its line gets
    // 5 and no number is reused.
    if (revision < m_lastRevision) // the list was started afresh
        m_base = m_next - (revision - size);
    m_lastRevision = revision;
    const qint64 first = m_base + revision - size;
    QList<NumberedLog> result;
    result.reserve(size);
    const QList<Log> items = list.list();
    for (qsizetype i = 0; i < items.size(); ++i)
        result.append(NumberedLog{first + i, items[i]});
    m_next = std::max(m_next, first + size);
    return result;
}

LogListController::LogListController(QObject *parent) : QObject(parent) {}

void LogListController::publish(LogsState next, QList<NumberedLog> lines)
{
    // Stored before the signal, since slots of stateChanged read lines().
    m_lines = std::move(lines);
    if (next == m_state)
        return;
    m_state = std::move(next);
    emit stateChanged();
}

namespace {
QList<Log> bare(const QList<NumberedLog> &lines)
{
    QList<Log> logs;
    logs.reserve(lines.size());
    for (const auto &line : lines)
        logs.append(line.log);
    return logs;
}
} // namespace

void LogListController::setLogs(const QList<NumberedLog> &incoming)
{
    // Matching goes by number, so a repeated message with equal text is not taken for the same
    // line.
    QList<NumberedLog> lines =
        m_state.autoScrollToEnd
            ? incoming
            : retainTrimmedHead(m_lines, incoming, [](const NumberedLog &a, const NumberedLog &b) { return a.seq == b.seq; });
    LogsState next = m_state;
    // Must come before lines is moved from in the next statement.
    next.logs = bare(lines);
    publish(std::move(next), std::move(lines));
}

void LogListController::setAutoScrollToEnd(bool value)
{
    LogsState next = m_state;
    next.autoScrollToEnd = value;
    publish(std::move(next), m_lines);
}

void LogListController::resumeAutoScrollToEnd(const QList<NumberedLog> &lines)
{
    LogsState next = m_state;
    next.logs = bare(lines);
    next.autoScrollToEnd = true;
    publish(std::move(next), lines);
}

void LogListController::search(const QString &query)
{
    LogsState next = m_state;
    next.query = query;
    publish(std::move(next), m_lines);
}

void LogListController::updateKeywords(const QStringList &keywords)
{
    LogsState next = m_state;
    next.keywords = keywords;
    publish(std::move(next), m_lines);
}

QList<qsizetype> LogListController::shownIndexes() const
{
    QList<qsizetype> shown;
    const QString query = m_state.query.toLower();
    for (qsizetype i = 0; i < m_lines.size(); ++i)
        if (logPasses(m_lines[i].log, m_state.keywords, query))
            shown.append(i);
    return shown;
}

bool logPasses(const Log &log, const QStringList &keywords, const QString &query)
{
    const QString level = enumName(log.logLevel);
    // One keyword that differs from the level rejects the line, so two different keywords match
    // nothing and an empty list lets every level through.
    for (const QString &keyword : keywords)
        if (keyword != level)
            return false;
    const QString lower = query.toLower();
    return lower.isEmpty() || log.payload.toLower().contains(lower) || level.contains(lower);
}

qsizetype thumbHintIndex(double position, qsizetype count)
{
    if (count <= 0)
        return -1;
    // NaN would pass through clamp unchanged, so it is turned into 0 first. Position 0.5 of 4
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
    // Yellow has luminance 0.2126 + 0.7152 = 0.9278 and gets the on-surface text; red, at 0.2126,
    // keeps its own colour.
    const bool useOnSurface = !levelColor || colorLuminance(*levelColor) > 0.5;
    return {background, useOnSurface ? onSurface : *levelColor};
}
