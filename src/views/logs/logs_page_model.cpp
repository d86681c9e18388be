/*
 * Feeds the log to the page: a change in the log starts a throttled refresh, which numbers the
 * current snapshot and hands it to the controller. The controller's stateChanged leads to
 * republish(), which filters the lines, diffs them into the row model and then signals QML.
 * Search, keyword and pause calls take the same way back through the controller. Details and
 * export run as detached coroutines that own what they use, so they don't depend on the page
 * staying open.
 */
#include "views/logs/logs_page_model.h"

#include "common/global_state.h"
#include "enums/enums.h"
#include "foundation/async.h"
#include "foundation/masking.h"
#include "foundation/timing.h"
#include "l10n/l10n.h"
#include "providers/logs.h"
#include "widgets/dialogs.h"

namespace {
// One slot for the whole process. A page copies the pointer when it is constructed, so a later
// setSource() reaches only pages created after it.
std::shared_ptr<Logs> &sourceLogs()
{
    static std::shared_ptr<Logs> logs;
    return logs;
}

// Takes the line by value because the coroutine outlives the call, and the row may be dropped
// while the dialog is open.
QCoro::Task<> showDetail(NumberedLog line)
{
    QVariantMap props{{QStringLiteral("level"), enumName(line.log.logLevel)},
                      {QStringLiteral("colorRole"), logLevelColorRole(line.log.logLevel)},
                      {QStringLiteral("payload"), filterSensitiveDomains(line.log.payload)},
                      {QStringLiteral("dateTime"), line.log.dateTime}};
    QmlView view(QUrl(QStringLiteral("qrc:/qt/qml/Dravik/Logs/LogDetailDialog.qml")), props);
    co_await Dialogs::showCommonDialog<bool>(std::move(view));
}

// The shared pointer parameter keeps the log alive until the export ends, even if the page closes
// first.
QCoro::Task<> runExport(std::shared_ptr<Logs> logs)
{
    if (!logs)
        co_return;
    SafeRunOptions options;
    options.title = appLocalizations().exportLogs();
    // The run is made in its own statement: a temporary inside a co_await
    // expression (here the lambda holding the log) is destroyed twice by
    // this compiler.
    auto run = globalState().safeRun([logs]() -> QCoro::Task<bool> { co_return co_await logs->exportLogs(); }, std::move(options));
    const std::optional<bool> saved = co_await std::move(run);
    // Both an empty result and false end here without the success message.
    if (saved.value_or(false)) {
        MessageOptions message;
        message.title = appLocalizations().tip();
        co_await globalState().showMessage(appLocalizations().exportSuccess(), std::move(message));
    }
}
} // namespace

QVariant LogRowsModel::data(const QModelIndex &index, int role) const
{
    // Rejects the root index and rows out of range, so the lookup below stays within m_rows.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const NumberedLog &line = m_rows[index.row()];
    switch (role) {
    // The filter works on the value handed out; the held line keeps its payload as it came, and
    // that is what the search reads.
    case Payload: return filterSensitiveDomains(line.log.payload);
    case Level: return enumName(line.log.logLevel);
    case ColorRole: return logLevelColorRole(line.log.logLevel);
    case DateTime: return line.log.dateTime;
    case Seq: return line.seq;
    default: return {};
    }
}

QHash<int, QByteArray> LogRowsModel::roleNames() const
{
    return {{Payload, "payload"}, {Level, "level"}, {ColorRole, "colorRole"}, {DateTime, "dateTime"}, {Seq, "seq"}};
}

// Needs numbers that strictly rise in both lists. Going from rows 1, 2, 3 to shown 2, 3, 4 removes
// row 0, steps over 2 and 3, and inserts 4 at row 2. Kept rows are not signalled, so views can
// hold their delegates and scroll position.
void LogRowsModel::apply(const QList<NumberedLog> &shown)
{
    // Both lists rise by number: walk them together, dropping rows missing
    // from shown and inserting its new rows, in runs.
    qsizetype row = 0;
    qsizetype next = 0;
    while (row < m_rows.size() || next < shown.size()) {
        if (row < m_rows.size() && (next >= shown.size() || m_rows[row].seq < shown[next].seq)) {
            qsizetype end = row;
            while (end < m_rows.size() && (next >= shown.size() || m_rows[end].seq < shown[next].seq))
                ++end;
            // The last row is inclusive, hence end - 1. The list may change only between the begin
            // and end calls, as views rely on the announced range. Afterwards row already points
            // at the line that followed the removed run.
            beginRemoveRows({}, int(row), int(end - 1));
            m_rows.remove(row, end - row);
            endRemoveRows();
        } else if (row >= m_rows.size() || shown[next].seq < m_rows[row].seq) {
            // The index shown[next] is valid here: were shown used up, the loop condition would
            // mean rows are left, and the first branch would have taken them.
            qsizetype end = next;
            while (end < shown.size() && (row >= m_rows.size() || shown[end].seq < m_rows[row].seq))
                ++end;
            beginInsertRows({}, int(row), int(row + (end - next) - 1));
            for (qsizetype i = next; i < end; ++i)
                m_rows.insert(row + (i - next), shown[i]);
            endInsertRows();
            // Steps past the inserted run, so that row and next again stand at lines not yet
            // compared.
            row += end - next;
            next = end;
        } else {
            ++row;
            ++next;
        }
    }
}

LogsPageModel::LogsPageModel(QObject *parent) : QObject(parent), m_logs(sourceLogs())
{
    // Connected before the first setLogs(), so that the initial lines reach the rows through
    // republish() as well.
    connect(&m_controller, &LogListController::stateChanged, this, &LogsPageModel::republish);
    m_controller.setLogs(currentLines());
    if (m_logs)
        cells::watchWhileAlive(this, m_logs, [this]() { onLogChanged(); });
}

// Clears the flag before the members are destroyed, so a throttled call that is still pending does
// nothing.
LogsPageModel::~LogsPageModel() { *m_alive = false; }

void LogsPageModel::setSource(std::shared_ptr<Logs> logs) { sourceLogs() = std::move(logs); }

// Numbering the same snapshot twice gives the same numbers, so extra calls from refreshNow() or
// toggleFollow() do no harm.
QList<NumberedLog> LogsPageModel::currentLines()
{
    return m_logs ? m_numbering.number(m_logs->value()) : QList<NumberedLog>{};
}

void LogsPageModel::onLogChanged()
{
    // The delayed call holds the flag weakly and must test it before touching the page, because
    // the throttler can outlast it.
    throttler().call(
        TaskKey(FunctionTag::logs),
        [this, alive = std::weak_ptr<bool>(m_alive)]() {
            // The page may have gone while the window ran.
            if (auto a = alive.lock(); a && *a)
                refreshNow();
        },
        kThrottleMs);
}

void LogsPageModel::refreshNow() { m_controller.setLogs(currentLines()); }

void LogsPageModel::republish()
{
    const QList<qsizetype> indexes = m_controller.shownIndexes();
    QList<NumberedLog> shown;
    shown.reserve(indexes.size());
    for (qsizetype i : indexes)
        shown.append(m_controller.lines()[i]);
    // Rows come before the signal, since count and followToken are read from them when QML hears
    // it.
    m_rows.apply(shown);
    emit stateChanged();
}

QString LogsPageModel::followToken() const
{
    const auto &rows = m_rows.rows();
    // Three rows ending in number 41 give "3:41", and no rows give "0:-1". The number is needed
    // because a full list that drops one line and gains another keeps its count.
    return QStringLiteral("%1:%2").arg(rows.size()).arg(rows.isEmpty() ? -1 : rows.last().seq);
}

QString LogsPageModel::emptyText() const { return appLocalizations().nullTip(appLocalizations().logs()); }

void LogsPageModel::pause() { m_controller.setAutoScrollToEnd(false); }

void LogsPageModel::toggleFollow()
{
    if (m_controller.state().autoScrollToEnd)
        m_controller.setAutoScrollToEnd(false);
    else
        m_controller.resumeAutoScrollToEnd(currentLines());
}

void LogsPageModel::search(const QString &query) { m_controller.search(query); }

void LogsPageModel::updateKeywords(const QVariant &keywords) { m_controller.updateKeywords(keywords.toStringList()); }

QString LogsPageModel::hintAt(double position) const
{
    const qsizetype index = thumbHintIndex(position, m_rows.rows().size());
    return index < 0 ? QString() : m_rows.rows()[index].log.dateTime;
}

void LogsPageModel::openDetail(int row)
{
    // The row number comes from QML and may be out of date by now, so one out of range is ignored.
    if (row < 0 || row >= m_rows.rows().size())
        return;
    fireAndForget(showDetail(m_rows.rows()[row]), QStringLiteral("log details"));
}

// Exports from the log itself, so neither the search nor the keywords narrow the result.
void LogsPageModel::exportLogs() { fireAndForget(runExport(m_logs), QStringLiteral("export logs")); }

QVariantMap LogRules::badgeColors(const QString &colorRole, const QColor &levelColor, const QColor &primary,
                                       const QColor &onSurface) const
{
    // QML passes a plain colour in either case; an empty role marks it as absent, and levelColor
    // is then ignored.
    const std::optional<QColor> level = colorRole.isEmpty() ? std::nullopt : std::optional<QColor>(levelColor);
    const LogBadgeColors colors = logBadgeColors(level, primary, onSurface);
    return {{QStringLiteral("background"), colors.background}, {QStringLiteral("text"), colors.text}};
}
