/*
 * Turns tracked connections into what the connections page shows, and holds the list state behind
 * it. Sorting works on small keys instead of the connections themselves, and the detail view is
 * built as plain sections first, then repacked as variant maps for QML. Empty strings carry
 * meaning between the helpers: a missing value becomes one, and the row builder then leaves that
 * row out. The controller's setters change a copy of the state and compare it with the current one
 * before they signal, except where the caller has already compared.
 */
#include "pages/connection/connection_rules.h"

#include "foundation/masking.h"
#include "foundation/utils.h"
#include "l10n/l10n.h"

#include <algorithm>
#include <vector>

namespace connections {

QList<TrackerInfo> sortedByTraffic(QList<TrackerInfo> infos)
{
    // The keys once per connection, the order on them, then one pass that
    // puts the connections in place (moved when the list is ours alone).
    struct SortKey {
        qint64 traffic;
        qint64 start;
        // Position in the unsorted list: the sort shuffles the keys, and this leads back to the
        // connection.
        int index;
    };
    std::vector<SortKey> order;
    order.reserve(size_t(infos.size()));
    for (int i = 0; i < infos.size(); ++i)
        order.push_back({infos[i].upload + infos[i].download, infos[i].start.microsecondsSinceEpoch(), i});
    // Upload 30 and download 70 count as 100 and come before a total of 90, whatever the start
    // times; two totals of 100 fall to the later start. The ids are read from infos while sorting,
    // so nothing may be moved out of it before the sort ends.
    std::stable_sort(order.begin(), order.end(), [&infos](const SortKey &a, const SortKey &b) {
        if (a.traffic != b.traffic)
            return a.traffic > b.traffic;
        if (a.start != b.start)
            return a.start > b.start;
        return infos.at(a.index).id < infos.at(b.index).id;
    });
    // Stays true when key k still points at connection k throughout, as it also does for an empty
    // list; no second list is built then.
    bool inOrder = true;
    for (size_t k = 0; k < order.size() && inOrder; ++k)
        inOrder = order[k].index == int(k);
    if (inOrder)
        return infos;
    QList<TrackerInfo> out;
    out.reserve(infos.size());
    if (infos.isDetached()) {
        for (const SortKey &key : order)
            out.append(std::move(infos[key.index]));
    } else {
        for (const SortKey &key : order)
            out.append(std::as_const(infos).at(key.index));
    }
    return out;
}

QString rowSubtitle(const TrackerInfo &info)
{
    Traffic traffic;
    traffic.up = double(info.upload);
    traffic.down = double(info.download);
    return DateTimeExtension::getLastUpdateTimeDesc(info.start, appLocalizations()) + QStringLiteral(" · ") + TrafficExt::desc(traffic);
}

QString endpointText(const QString &ip, const QString &port)
{
    // A port without an address gives nothing, so the detail view drops the row instead of showing
    // a bare port.
    if (ip.isEmpty())
        return {};
    if (port.isEmpty())
        return maskRemoteTarget(ip);
    return maskRemoteTarget(ip + QLatin1Char(':') + port);
}

namespace {

QString trafficText(qint64 bytes)
{
    const TrafficShow shown = NumExt::traffic(double(bytes));
    return TrafficShowExt::show(shown);
}

QString dnsModeName(const std::optional<DnsMode> &mode)
{
    if (!mode)
        return {};
    return enumName(*mode);
}

// The one place that drops empty values; callers pass whatever they have and need no check of
// their own.
void addRow(QList<DetailRow> &rows, const QString &label, const QString &value)
{
    if (!value.isEmpty())
        rows.append({label, value, false});
}

} // namespace

QList<DetailSection> detailSections(const TrackerInfo &info, bool developerMode)
{
    const AppLocalizations &t = appLocalizations();
    const Metadata &m = info.metadata;
    QList<DetailSection> out;

    DetailSection basic{t.basicInfo(), {}};
    addRow(basic.rows, t.creationTime(), DateTimeExtension::showFull(info.start));
    addRow(basic.rows, t.networkType(), m.network);
    // A uid of 0 counts as not set: process "curl" with uid 1000 gives "curl(1000)", with uid 0
    // just "curl".
    addRow(basic.rows, t.process(), m.uid != 0 ? m.process + QStringLiteral("(") + QString::number(m.uid) + QStringLiteral(")") : m.process);
    addRow(basic.rows, t.rule(),
           info.rulePayload.isEmpty() ? info.rule : info.rule + QStringLiteral("(") + info.rulePayload + QStringLiteral(")"));
    addRow(basic.rows, t.upload(), trafficText(info.upload));
    addRow(basic.rows, t.download(), trafficText(info.download));
    out.append(basic);

    DetailSection address{t.address(), {}};
    // Emptiness is tested before masking, so whether the row appears never depends on what the
    // mask makes of an empty string.
    addRow(address.rows, t.host(), m.host.isEmpty() ? QString() : maskRemoteTarget(m.host));
    addRow(address.rows, t.source(), endpointText(m.sourceIP, m.sourcePort));
    addRow(address.rows, t.destination(), endpointText(m.destinationIP, m.destinationPort));
    addRow(address.rows, t.destinationGeoIP(), m.destinationGeoIP.join(QLatin1Char(' ')));
    addRow(address.rows, t.destinationIPASN(), m.destinationIPASN);
    if (developerMode) {
        // Trimmed first, so a value of nothing but spaces counts as missing.
        const QString remote = m.remoteDestination.trimmed();
        addRow(address.rows, t.remoteDestination(), remote.isEmpty() ? QString() : maskRemoteTarget(remote));
    }
    out.append(address);

    DetailSection proxies{t.proxies(), {}};
    addRow(proxies.rows, t.specialProxy(), m.specialProxy);
    addRow(proxies.rows, t.specialRules(), m.specialRules);
    addRow(proxies.rows, t.dnsMode(), dnsModeName(m.dnsMode));
    // Appended directly because addRow would drop an empty chain and would leave the chains flag
    // false.
    proxies.rows.append({t.proxyChains(), info.chains.join(QLatin1Char('\n')), true});
    out.append(proxies);
    return out;
}

QVariantList detailSectionsForQml(const TrackerInfo &info, bool developerMode)
{
    QVariantList out;
    for (const DetailSection &section : detailSections(info, developerMode)) {
        QVariantList rows;
        for (const DetailRow &row : section.rows) {
            // For the chains row chainNames carries the names as a list, so QML need not split the
            // joined value; other rows get an empty list.
            rows.append(QVariantMap{{QStringLiteral("label"), row.label},
                                    {QStringLiteral("value"), row.value},
                                    {QStringLiteral("chains"), row.chains},
                                    {QStringLiteral("chainNames"), row.chains ? info.chains : QStringList()}});
        }
        out.append(QVariantMap{{QStringLiteral("title"), section.title}, {QStringLiteral("rows"), rows}});
    }
    return out;
}

} // namespace connections

void TrackerInfoListController::publish(TrackerInfosState next)
{
    if (next == m_state)
        return;
    // Stored before the signal, so a slot that reads state() already sees the new one.
    m_state = std::move(next);
    emit stateChanged();
}

void TrackerInfoListController::setTrackerInfos(QList<TrackerInfo> infos)
{
    TrackerInfosState next = m_state;
    next.trackerInfos = std::move(infos);
    publish(std::move(next));
}

// Signals without comparing, so the caller must know the list differs; this spares a second walk
// over all connections after the page's plan has compared them.
void TrackerInfoListController::setChangedTrackerInfos(QList<TrackerInfo> infos)
{
    m_state.trackerInfos = std::move(infos);
    emit stateChanged();
}

void TrackerInfoListController::search(const QString &query)
{
    TrackerInfosState next = m_state;
    next.query = query;
    publish(std::move(next));
}

void TrackerInfoListController::updateKeywords(const QStringList &keywords)
{
    TrackerInfosState next = m_state;
    next.keywords = keywords;
    publish(std::move(next));
}
