/*
 * Backs the runtime records with compact storage and builds their display texts. Recurring texts
 * are interned and then compared by address. A delay table stays sorted by name with each name
 * once, which its binary search, single writes and batch merge all rely on. A rebuilt group list
 * can take over equal parts of the previous one. One scaling routine feeds both traffic forms,
 * from which the plan, tray and one-line texts are put together.
 */
#include "models/runtime.h"

#include "foundation/clock.h"
#include "foundation/local_stamp.h"
#include "foundation/masking.h"
#include "foundation/utils.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <mutex>

// ---- shared texts ----

const QString &SharedText::emptyText()
{
    static const QString *empty = new QString();
    return *empty;
}

const QString *SharedText::intern(const QString &text)
{
    // Null and empty texts must give the same pointer as the default constructor, since two shared
    // texts are compared by address alone.
    if (text.isEmpty())
        return &emptyText();
    // Never freed: the values are few, and any record may point at them
    // until the program ends.
    static std::mutex lock;
    static auto *known = new QHash<QString, const QString *>();
    const std::lock_guard<std::mutex> hold(lock);
    // A new text first gets a null slot, filled under the same lock. The string is allocated
    // separately, so growth of the hash moves only the pointer and records stay valid.
    const QString *&slot = (*known)[text];
    if (!slot)
        slot = new QString(text);
    return slot;
}

// ---- delays ----

namespace {
// For lower_bound over the entries, which are ordered by name.
bool namedBefore(const DelayTable::Entry &entry, const QString &name) { return entry.first < name; }
} // namespace

DelayTable::const_iterator DelayTable::constFind(const QString &name) const
{
    const auto at = std::lower_bound(m_entries.cbegin(), m_entries.cend(), name, namedBefore);
    // The search stops at the first name not before the wanted one, which may be a different name,
    // hence the equality test.
    return const_iterator(at != m_entries.cend() && at->first == name ? at : m_entries.cend());
}

QStringList DelayTable::keys() const
{
    QStringList names;
    names.reserve(m_entries.size());
    for (const Entry &entry : m_entries)
        names.append(entry.first);
    return names;
}

std::optional<int> &DelayTable::operator[](const QString &name)
{
    auto at = std::lower_bound(m_entries.begin(), m_entries.end(), name, namedBefore);
    // Inserting at the found place keeps the order. The returned reference holds only until the
    // table next changes, as an insertion can move the entries.
    if (at == m_entries.end() || at->first != name)
        at = m_entries.insert(at, Entry{name, std::nullopt});
    return at->second;
}

void DelayTable::assign(QList<Entry> entries)
{
    if (entries.isEmpty())
        return;
    // By name, the later of equal names last; then only the last of each run counts.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.first < b.first; });
    // Merges two sorted runs. With a:1, c:3 stored and c:5, b:2, c:4 arriving, the sorted batch is
    // b:2, c:5, c:4; c:5 is skipped for its later twin, and the result is a:1, b:2, c:4.
    QList<Entry> merged;
    merged.reserve(m_entries.size() + entries.size());
    auto old = m_entries.cbegin();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (i + 1 < entries.size() && entries[i + 1].first == entries[i].first)
            continue;
        while (old != m_entries.cend() && old->first < entries[i].first)
            merged.append(*old++);
        // The stored entry of the same name is passed over, otherwise the name would appear twice.
        if (old != m_entries.cend() && old->first == entries[i].first)
            ++old;
        merged.append(std::move(entries[i]));
    }
    while (old != m_entries.cend())
        merged.append(*old++);
    // The reservation assumed that no names coincide; a batch that mostly repeats stored names
    // would leave about half of it unused.
    merged.squeeze();
    m_entries = std::move(merged);
}

namespace rec {

namespace {
using DelayTableAsMap = QMap<QString, std::optional<int>>;

DelayTableAsMap asMap(const DelayTable &v)
{
    DelayTableAsMap out;
    for (auto it = v.cbegin(); it != v.cend(); ++it)
        out.insert(it.key(), it.value());
    return out;
}
} // namespace

DelayTable Codec<DelayTable>::read(const Json &j)
{
    // Reading, writing and text all go through the map codec, so the JSON form is that of a plain
    // map whatever the table's layout.
    const DelayTableAsMap map = Codec<DelayTableAsMap>::read(j);
    QList<DelayTable::Entry> entries;
    entries.reserve(map.size());
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        entries.append({it.key(), it.value()});
    DelayTable out;
    out.assign(std::move(entries));
    return out;
}

Json Codec<DelayTable>::write(const DelayTable &v) { return Codec<DelayTableAsMap>::write(asMap(v)); }

QString Codec<DelayTable>::text(const DelayTable &v) { return Codec<DelayTableAsMap>::text(asMap(v)); }

} // namespace rec

// ---- groups ----

namespace GroupExt {

QString getCurrentSelectedName(const Group &group, const QString &proposedName)
{
    const QString now = group.now.value_or(QString());
    // For a computed group the core's current member wins and the stored choice only fills a gap;
    // for other groups the stored choice wins and the core's member fills the gap.
    if (isComputedSelected(group.type))
        return now.isEmpty() ? proposedName : now;
    return proposedName.isEmpty() ? now : proposedName;
}

} // namespace GroupExt

namespace GroupsExt {

std::optional<Group> getGroup(const QList<Group> &groups, const QString &name)
{
    for (const auto &group : groups)
        if (group.name == name)
            return group;
    return std::nullopt;
}

void shareUnchanged(QList<Group> &next, const QList<Group> &previous)
{
    if (next.isEmpty() || previous.isEmpty())
        return;
    // Both indexes point into the previous list, which must stay unmodified during the call. For a
    // repeated name the first record counts, as in getGroup.
    QHash<QString, const Group *> groupsByName;
    groupsByName.reserve(previous.size());
    for (const Group &group : previous)
        if (!groupsByName.contains(group.name))
            groupsByName.insert(group.name, &group);
    // The previous members by name, made when a list has changed.
    QHash<QString, const Proxy *> membersByName;
    const auto indexMembers = [&]() {
        for (const Group &group : previous)
            for (const Proxy &proxy : group.all)
                if (!membersByName.contains(proxy.name))
                    membersByName.insert(proxy.name, &proxy);
    };
    for (Group &group : next) {
        const auto known = groupsByName.constFind(group.name);
        if (known != groupsByName.cend() && (*known)->all == group.all) {
            // The values are already equal; the assignment matters because QList shares its
            // storage, so the new block is released and the previous one kept.
            group.all = (*known)->all;
            continue;
        }
        if (group.all.isEmpty())
            continue;
        // The member index is built at the first changed list, so a rebuild with no changes does
        // not pay for it.
        if (membersByName.isEmpty())
            indexMembers();
        for (Proxy &proxy : group.all) {
            const auto member = membersByName.constFind(proxy.name);
            // The whole record is compared, not just the name, so a member whose type or current
            // member changed keeps its new values.
            if (member != membersByName.cend() && **member == proxy)
                proxy = **member;
        }
    }
}

} // namespace GroupsExt

// ---- traffic ----

Json AmountCodec::write(double v)
{
    // Below 2^53 in magnitude a double holds every whole number exactly, so the conversion loses
    // nothing: 3.0 is written as 3, while 1.5 stays a double. The finite test comes first because
    // infinity equals its own truncation.
    if (std::isfinite(v) && v == std::trunc(v) && std::abs(v) < 9007199254740992.0)
        return qint64(v);
    return v;
}

QString AmountCodec::text(double v)
{
    if (std::isfinite(v) && v == std::trunc(v) && std::abs(v) < 9007199254740992.0)
        return QString::number(qint64(v));
    return rec::doubleText(v);
}

namespace {

// The amount divided by 1024 while at least 1024, at most four times.
std::pair<double, TrafficUnit> scaleTraffic(double bytes)
{
    double value = bytes;
    int step = 0;
    // 1536 becomes 1.5 at step 1, KB. The step limit keeps the unit inside the enumeration, so
    // very large amounts stay in the last unit with a value of 1024 or more. Negative amounts are
    // not scaled.
    while (value >= 1024 && step < enumCount<TrafficUnit>() - 1) {
        value /= 1024;
        ++step;
    }
    return {value, static_cast<TrafficUnit>(step)};
}

} // namespace

namespace NumExt {

TrafficShow traffic(double bytes)
{
    const auto [value, unit] = scaleTraffic(bytes);
    return {fixed(value), enumName(unit)};
}

TrafficShow shortTraffic(double bytes)
{
    const auto [value, unit] = scaleTraffic(bytes);
    // Rounding follows scaling, so 1048575 bytes gives "1024 KB", not "1 MB". The space belongs to
    // the unit because show joins the two parts without one.
    return {QString::number(qint64(std::round(value))), QLatin1Char(' ') + enumName(unit)};
}

} // namespace NumExt

QString formatPlanTransferEnable(qint64 amount, bool amountInBytes, const QString &unlimitedText)
{
    // Zero is tested before the unit is considered, so it means unlimited in both dialects.
    if (amount == 0)
        return unlimitedText;
    if (!amountInBytes)
        return QString::number(amount) + QStringLiteral(" GB");
    return TrafficShowExt::show(NumExt::traffic(double(amount)));
}

namespace TrafficShowExt {

QString show(const TrafficShow &traffic)
{
    return traffic.value + traffic.unit;
}

} // namespace TrafficShowExt

namespace TrafficExt {

QString trayTitle(const Traffic &traffic)
{
    return TrafficShowExt::show(NumExt::shortTraffic(traffic.up)) + QStringLiteral("/s\n")
        + TrafficShowExt::show(NumExt::shortTraffic(traffic.down)) + QStringLiteral("/s");
}

QString desc(const Traffic &traffic)
{
    return TrafficShowExt::show(NumExt::traffic(traffic.up)) + QStringLiteral(" ↑ ") + TrafficShowExt::show(NumExt::traffic(traffic.down))
        + QStringLiteral(" ↓");
}

} // namespace TrafficExt

// ---- logs ----

Log Log::fromJson(const Json &json)
{
    Log log = rec::read<Log>(json);
    log.dateTime = stampNow();
    return log;
}

Log Log::app(const QString &payload)
{
    Log log;
    log.logLevel = LogLevel::info;
    log.payload = payload;
    log.dateTime = stampNow();
    return log;
}

QString Log::stampNow() { return localStampText(Clock::instance().coarseNowMs()); }

// ---- connections ----

namespace TrackerInfoExt {

QString desc(const TrackerInfo &info)
{
    const Metadata &m = info.metadata;
    QStringList targets;
    for (const QString &part : {m.host, m.destinationIP})
        if (!part.isEmpty())
            targets.append(maskRemoteTarget(part));
    return m.network + QStringLiteral("://") + targets.join(QLatin1Char('/')) + QLatin1Char(':') + m.destinationPort;
}

} // namespace TrackerInfoExt

// ---- delay states ----

namespace DelayStateExt {

namespace {
int delayClass(int delay)
{
    // Ranks measured delays 0, untested 1 and failed 2. Comparing the raw numbers would put a
    // failed -1 ahead of the fastest member.
    return delay > 0 ? 0 : (delay == 0 ? 1 : 2);
}
} // namespace

int compareTo(const DelayState &a, const DelayState &b)
{
    const int ca = delayClass(a.delay);
    const int cb = delayClass(b.delay);
    if (ca != cb)
        return ca < cb ? -1 : 1;
    // Reached only within one rank: 80 sorts before 200, while 200 against 0 was settled above.
    // Untested members are all equal here and fall through to the group test.
    if (a.delay != b.delay)
        return a.delay < b.delay ? -1 : 1;
    if (a.group != b.group)
        return a.group ? -1 : 1;
    return 0;
}

} // namespace DelayStateExt
