/*
 * Loads the panel's traffic logs and turns them into formatted text rows for a keyed model.
 * fetchTrafficLogs() keeps the raw logs and calls fillRecords(), which a language change also
 * runs, so rows are reworded without a new request. handleRefresh() wraps the same fetch in a
 * separate flag for the title bar. After a wait, the code checks that the page still lives before
 * it writes state.
 */
#include "pages/invite/traffic_detail_vm.h"

#include "foundation/async.h"
#include "l10n/follow_language.h"
#include "l10n/l10n.h"
#include "pagekit/panelkit/error_funnel.h"
#include "pagekit/panelkit/list_view_state.h"
#include "pagekit/panelkit/panel_formats.h"

#include <QHash>

int TrafficDetailVM::view() const
{
    return listview::shown(m_isLoading, m_errorText.has_value(), empty());
}

TrafficDetailVM::TrafficDetailVM(PanelApi *api, QObject *parent)
    : PanelViewModel(api, parent), m_records({"dateText", "rateText", "uploadText", "downloadText", "totalText"})
{
    // The rate badge is worded when the rows are made.
    followLanguage(&m_records, [this]() { fillRecords(); });
}

void TrafficDetailVM::fillRecords()
{
    // Records have no id: the day and its occurrence identify a row.
    QList<QVariantMap> rows;
    // Counts the records met so far per time, starting at 0. Two records with recordAt 1700000000
    // get the keys "1700000000#0" and "1700000000#1", which keeps the keys unique as setRows()
    // requires.
    QHash<qint64, int> seen;
    for (const auto &log : m_logs) {
        rows.append({{QStringLiteral("key"), QString::number(log.recordAt) + QLatin1Char('#') + QString::number(seen[log.recordAt]++)},
                     {QStringLiteral("dateText"), formatLocalDate(log.recordAt)},
                     {QStringLiteral("rateText"), rateText(log.serverRate)},
                     {QStringLiteral("uploadText"), formatBytes(log.u)},
                     {QStringLiteral("downloadText"), formatBytes(log.d)},
                     {QStringLiteral("totalText"), formatBytes(log.u + log.d)}});
    }
    m_records.setRows(std::move(rows));
}

QString TrafficDetailVM::rateText(const QString &serverRate)
{
    return appLocalizations().magnification() + QLatin1Char(':') + serverRate + QLatin1Char('x');
}

QCoro::Task<> TrafficDetailVM::fetchTrafficLogs()
{
    auto alive = life();
    auto loading = load(m_isLoading, m_errorText, [this, alive](PanelApi &panel) -> QCoro::Task<> {
        QList<TrafficLog> logs = co_await panel.fetchTrafficLogs();
        if (!alive)
            co_return;
        m_logs = std::move(logs);
        // Filled before the flag drops, so the changed() below announces the rows and the end of
        // loading together.
        fillRecords();
        m_isLoading = false;
        changed();
    });
    // A failed load arrives here as a value, not as a throw. On success the lambda has already
    // published the result, so nothing is left to do.
    const std::exception_ptr failure = (co_await std::move(loading)).failure;
    if (!failure)
        co_return;
    const std::optional<QString> text = co_await funnelError(*api(), failure);
    // A lost session: the app is on its way to sign-in; the page keeps loading.
    if (!alive || !text)
        co_return;
    const QString shown = text->trimmed();
    // A blank message is replaced by the general one, so the error view has words to show.
    m_errorText = shown.isEmpty() ? appLocalizations().getTrafficLogFailed() : shown;
    m_isLoading = false;
    changed();
}

QCoro::Task<> TrafficDetailVM::handleRefresh()
{
    if (m_isRefreshing)
        co_return;
    auto alive = life();
    m_isRefreshing = true;
    changed();
    co_await fetchTrafficLogs();
    // The tail is added to the load time, after a failure as well: a load of 2 s keeps the flag
    // set for about 2.5 s.
    co_await sleepFor(kRefreshTailMs);
    if (!alive)
        co_return;
    m_isRefreshing = false;
    changed();
}

void TrafficDetailVM::start()
{
    if (m_started)
        return;
    m_started = true;
    reload();
}

void TrafficDetailVM::reload() { fireAndForget(fetchTrafficLogs(), QStringLiteral("traffic log load")); }
void TrafficDetailVM::refresh() { fireAndForget(handleRefresh(), QStringLiteral("traffic log refresh")); }
