/*
 * Turns the log into list rows for QML and keeps them in step with the held lines. A change of the
 * log goes through the throttle to refreshNow(), which numbers the list and gives it to the
 * controller; the controller's stateChanged then leads to republish(), which edits the rows by
 * what lastChange() says. Rows store positions, not lines, so they have to be brought up to date
 * after each change before lineAt() is used on them. Details and export run as detached coroutines
 * that own what they need.
 */
#include "pages/logs/logs_page_model.h"
#include "l10n/follow_language.h"

#include "common/global_state.h"
#include "enums/enums.h"
#include "foundation/async.h"
#include "foundation/masking.h"
#include "foundation/timing.h"
#include "l10n/l10n.h"
#include "providers/logs.h"
#include "widgets/dialogs.h"

#include <QDir>

#include <algorithm>

namespace {
// One static pointer shared by all pages. A page copies it when constructed, so a source set later
// reaches only pages made after that.
std::shared_ptr<Logs> &sourceLogs()
{
    static std::shared_ptr<Logs> logs;
    return logs;
}

// The record is taken by value because the coroutine lives as long as the dialog, while the list
// may drop the line meanwhile. The payload is masked before it is handed to the view.
QCoro::Task<> showDetail(Log log)
{
    QVariantMap props{{QStringLiteral("level"), enumName(log.logLevel)},
                      {QStringLiteral("colorRole"), logLevelColorRole(log.logLevel)},
                      {QStringLiteral("payload"), filterSensitiveDomains(log.payload)},
                      {QStringLiteral("dateTime"), log.dateTime}};
    QmlView view(QUrl(QStringLiteral("qrc:/qt/qml/Dravik/Logs/LogDetailDialog.qml")), props);
    co_await Dialogs::showCommonDialog<bool>(std::move(view));
}

// Holding the log by shared pointer lets an export finish after the page that started it has gone.
QCoro::Task<> runExport(std::shared_ptr<Logs> logs)
{
    if (!logs)
        co_return;
    SafeRunOptions options;
    options.title = appLocalizations().exportLogs();
    // The run is made in its own statement: a temporary inside a co_await
    // expression (here the lambda holding the log) is destroyed twice by
    // this compiler.
    auto run = globalState().safeRun(
        [logs]() -> QCoro::Task<QString> { co_return (co_await logs->exportLogs()).value_or(QString()); }, std::move(options));
    const std::optional<QString> saved = co_await std::move(run);
    // An export that yields no path becomes an empty string through value_or above, and so ends
    // without the success message.
    if (saved && !saved->isEmpty()) {
        // A result, not a question: its title and the file, with one OK.
        MessageOptions message;
        message.title = appLocalizations().exportSuccess();
        message.cancelable = false;
        co_await globalState().showMessage(QDir::toNativeSeparators(*saved), std::move(message));
    }
}
} // namespace

LogRowsModel::LogRowsModel(const LogListController *lines, QObject *parent) : QAbstractListModel(parent), m_lines(lines) {}

QVariant LogRowsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    // A row being removed may name a line the list has already dropped.
    const qint64 position = m_rows[index.row()];
    if (position < m_lines->firstPosition() || position >= m_lines->endPosition())
        return {};
    const LogLine &line = m_lines->lineAt(position);
    switch (role) {
    case Payload:
        // Masking is done once per line and kept in the line's mutable field, so scrolling back
        // over a line does not repeat it.
        if (!line.masked)
            line.masked = filterSensitiveDomains(line.log.payload);
        return *line.masked;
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

// Binary search over the rows: with shown seqs 4, 9 and 12, seq 10 gives row 2 and seq 13 gives 3,
// the row count. It reads lines without a range check, so the rows must name held lines only.
qsizetype LogRowsModel::rowAtOrAfter(qint64 seq) const
{
    // Seqs rise with positions.
    const auto at = std::lower_bound(m_rows.begin(), m_rows.end(), seq,
                                     [this](qint64 position, qint64 s) { return m_lines->lineAt(position).seq < s; });
    return qsizetype(at - m_rows.begin());
}

void LogRowsModel::advance(qint64 position, const QList<qint64> &appended)
{
    // Rows rise, so those before position form a prefix. Rows {10, 12, 15} with position 12 and
    // appended {18} lose row 0, then gain a row at index 2; the insert index is taken after the
    // removal.
    const qsizetype gone = qsizetype(std::lower_bound(m_rows.begin(), m_rows.end(), position) - m_rows.begin());
    if (gone > 0) {
        beginRemoveRows({}, 0, int(gone - 1));
        m_rows.remove(0, gone);
        endRemoveRows();
    }
    if (!appended.isEmpty()) {
        beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + appended.size() - 1));
        m_rows.append(appended);
        endInsertRows();
    }
}

namespace {
// Walks two rising lists together and calls run(removing, from, to, other)
// for each run of entries to remove (current[from, to), other: the place
// reached in next) or to insert (next[from, to), other: the place reached in
// current), in order; returns the number of runs, stopping past limit.
template <typename Run>
qsizetype walkRuns(const QList<qint64> &current, const QList<qint64> &next, qsizetype limit, Run run)
{
    // For current {1, 2, 3, 5} and next {2, 3, 4, 5} this reports removing current[0, 1) with
    // other 0, then inserting next[2, 3) with other 3, and returns 2.
    qsizetype runs = 0;
    qsizetype i = 0;
    qsizetype j = 0;
    // Stopping at limit + 1 runs is enough to know there are too many, without walking the rest of
    // long lists.
    while ((i < current.size() || j < next.size()) && runs <= limit) {
        if (i < current.size() && j < next.size() && current[i] == next[j]) {
            ++i;
            ++j;
        } else if (i < current.size() && (j >= next.size() || current[i] < next[j])) {
            const qsizetype from = i;
            while (i < current.size() && (j >= next.size() || current[i] < next[j]))
                ++i;
            ++runs;
            run(true, from, i, j);
        } else {
            const qsizetype from = j;
            while (j < next.size() && (i >= current.size() || next[j] < current[i]))
                ++j;
            ++runs;
            run(false, from, j, i);
        }
    }
    return runs;
}
} // namespace

bool LogRowsModel::replaceResets(const QList<qint64> &rows) const
{
    return walkRuns(m_rows, rows, kMaxRuns, [](bool, qsizetype, qsizetype, qsizetype) {}) > kMaxRuns;
}

void LogRowsModel::replace(QList<qint64> rows)
{
    // Past this check there are at most kMaxRuns runs, so the walk below reaches the end of both
    // lists and leaves the rows equal to the new ones.
    if (replaceResets(rows)) {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        return;
    }
    // Few runs: apply them in order. Before each run the rows already equal
    // the first `at` entries of rows.
    const QList<qint64> current = m_rows;
    // The walk reads the copy because m_rows changes under it. A removal happens at the place
    // reached in rows, not at its old index, as earlier runs have already shifted what follows.
    walkRuns(current, rows, kMaxRuns, [&](bool removing, qsizetype from, qsizetype to, qsizetype other) {
        if (removing) {
            const qsizetype at = other;
            beginRemoveRows({}, int(at), int(at + (to - from) - 1));
            m_rows.remove(at, to - from);
            endRemoveRows();
        } else {
            const qsizetype at = from;
            beginInsertRows({}, int(at), int(at + (to - from) - 1));
            // The zeros only make room; they are overwritten before endInsertRows(), so that the
            // view does not read them as positions.
            m_rows.insert(at, to - from, 0);
            std::copy(rows.begin() + from, rows.begin() + to, m_rows.begin() + at);
            endInsertRows();
        }
    });
}

LogsPageModel::LogsPageModel(QObject *parent) : QObject(parent), m_logs(sourceLogs())
{
    followLanguage(this);
    // Connected before the first setLogs(), so that its change already builds the rows.
    connect(&m_controller, &LogListController::stateChanged, this, &LogsPageModel::republish);
    m_controller.setLogs(currentLines());
    if (m_logs)
        cells::watchWhileAlive(this, m_logs, [this]() { onLogChanged(); });
}

// Turns off a refresh still waiting in the throttle, whose callback holds a bare this and checks
// this flag first.
LogsPageModel::~LogsPageModel() { *m_alive = false; }

void LogsPageModel::setSource(std::shared_ptr<Logs> logs) { sourceLogs() = std::move(logs); }

LogSnapshot LogsPageModel::currentLines()
{
    // Numbering the same list value again gives the same numbers, so a refresh without new lines
    // changes nothing.
    return m_logs ? m_numbering.number(m_logs->value()) : LogSnapshot();
}

void LogsPageModel::onLogChanged()
{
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
    const LogListController::Change &change = m_controller.lastChange();
    const LogFilter &filter = m_controller.filter();
    if (change.rebuilt || change.filterChanged) {
        QList<qint64> shown;
        // A filter change alone neither drops nor adds lines, so the positions in the rows are all
        // still held and lineAt() may be used on them. After a rebuild they are stale, and the
        // held lines are filtered from the start.
        if (change.narrowed && !change.rebuilt) {
            // A narrower filter keeps a part of the rows shown.
            for (qint64 position : m_rows.positions())
                if (filter.passes(m_controller.lineAt(position)))
                    shown.append(position);
        } else {
            shown = m_controller.shownPositions();
        }
        // Asked ahead of replace(), which makes the same check itself, because the view has to
        // note its place before the rows are reset.
        if (m_rows.replaceResets(shown)) {
            emit rowsAboutToReset();
            m_rows.replace(std::move(shown));
            emit rowsWereReset();
        } else {
            m_rows.replace(std::move(shown));
        }
    } else {
        QList<qint64> appended;
        if (change.appendedFrom >= 0)
            for (qint64 p = change.appendedFrom; p < m_controller.endPosition(); ++p)
                if (filter.passes(m_controller.lineAt(p)))
                    appended.append(p);
        // A change of the follow flag alone leaves appended empty and the first position as it
        // was, so nothing happens here. When the log was emptied, the first position lies past all
        // rows and every row goes.
        m_rows.advance(m_controller.firstPosition(), appended);
    }
    // Emitted after the rows are updated, so that count and followToken are read from the new
    // rows.
    emit stateChanged();
}

QString LogsPageModel::followToken() const
{
    const auto &rows = m_rows.positions();
    // The count alone would miss a full list that drops one line for each new one: "1000:1499"
    // becomes "1000:1500". Without rows the second part is -1.
    return QStringLiteral("%1:%2").arg(rows.size()).arg(rows.isEmpty() ? -1 : m_controller.lineAt(rows.last()).seq);
}

QString LogsPageModel::emptyText() const { return appLocalizations().nullTip(appLocalizations().logs()); }

void LogsPageModel::pause() { m_controller.setAutoScrollToEnd(false); }

void LogsPageModel::toggleFollow()
{
    if (m_controller.autoScrollToEnd())
        m_controller.setAutoScrollToEnd(false);
    else
        m_controller.resumeAutoScrollToEnd(currentLines());
}

void LogsPageModel::search(const QString &query) { m_controller.search(query); }

void LogsPageModel::updateKeywords(const QVariant &keywords) { m_controller.updateKeywords(keywords.toStringList()); }

QString LogsPageModel::hintAt(double position) const
{
    const qsizetype index = thumbHintIndex(position, m_rows.rowCount());
    // The index counts shown rows, not held lines, and is -1 when the filter leaves none.
    return index < 0 ? QString() : m_rows.lineAt(index).log.dateTime;
}

qint64 LogsPageModel::seqAt(int row) const
{
    return row >= 0 && row < m_rows.rowCount() ? m_rows.lineAt(row).seq : -1;
}

void LogsPageModel::openDetail(int row)
{
    if (row < 0 || row >= m_rows.rowCount())
        return;
    // The row number is resolved to its record now, as rows may shift while the dialog is open.
    fireAndForget(showDetail(m_rows.lineAt(row).log), QStringLiteral("log details"));
}

void LogsPageModel::exportLogs() { fireAndForget(runExport(m_logs), QStringLiteral("export logs")); }

QVariantMap LogRules::badgeColors(const QString &colorRole, const QColor &levelColor, const QColor &primary,
                                  const QColor &onSurface) const
{
    // An empty role overrides whatever levelColor holds: the badge then uses primary for the
    // background and onSurface for the text.
    const std::optional<QColor> level = colorRole.isEmpty() ? std::nullopt : std::optional<QColor>(levelColor);
    const LogBadgeColors colors = logBadgeColors(level, primary, onSurface);
    return {{QStringLiteral("background"), colors.background}, {QStringLiteral("text"), colors.text}};
}
