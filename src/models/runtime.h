#pragma once
// What the running core reports and what the application shows of it: proxy
// groups and their members, traffic, log lines, live connections and the
// delay state by which members are sorted. In memory only.

#include "foundation/date_time.h"
#include "models/record.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <memory>
#include <iterator>
#include <optional>
#include <utility>

// A text out of a small set that recurs in thousands of records (a proxy's
// type): each distinct value is kept once for the program's life and a
// record holds only a pointer to it. Reads as a const QString &; an empty
// and a null text are the same value. Safe on any thread.
class SharedText {
public:
    SharedText() : m_text(&emptyText()) {}
    SharedText(const QString &text) : m_text(intern(text)) {}
    SharedText &operator=(const QString &text)
    {
        m_text = intern(text);
        return *this;
    }
    operator const QString &() const { return *m_text; }
    const QString &text() const { return *m_text; }
    bool isEmpty() const { return m_text->isEmpty(); }
    friend bool operator==(const SharedText &a, const SharedText &b) { return a.m_text == b.m_text; }
    friend bool operator==(const SharedText &a, const QString &b) { return *a.m_text == b; }
    friend bool operator==(const SharedText &a, QLatin1String b) { return *a.m_text == b; }

private:
    static const QString &emptyText();
    static const QString *intern(const QString &text);
    const QString *m_text;
};

// An optional text most records of a kind go without (a nested group's
// current member): one pointer, and the text's own storage only when there
// is one. Reads as std::optional<QString>.
class OptionalText {
public:
    OptionalText() = default;
    OptionalText(std::nullopt_t) {}
    OptionalText(const QString &text) : m_text(std::make_unique<QString>(text)) {}
    OptionalText(const std::optional<QString> &text) : m_text(text ? std::make_unique<QString>(*text) : nullptr) {}
    OptionalText(const OptionalText &other) : OptionalText(other.m_text ? OptionalText(*other.m_text) : OptionalText()) {}
    OptionalText(OptionalText &&) noexcept = default;
    OptionalText &operator=(const OptionalText &other)
    {
        if (this != &other)
            m_text = other.m_text ? std::make_unique<QString>(*other.m_text) : nullptr;
        return *this;
    }
    OptionalText &operator=(OptionalText &&) noexcept = default;
    OptionalText &operator=(std::nullopt_t)
    {
        m_text.reset();
        return *this;
    }
    OptionalText &operator=(const QString &text)
    {
        if (m_text)
            *m_text = text;
        else
            m_text = std::make_unique<QString>(text);
        return *this;
    }
    OptionalText &operator=(const std::optional<QString> &text) { return text ? (*this = *text) : (*this = std::nullopt); }

    bool has_value() const { return bool(m_text); }
    explicit operator bool() const { return bool(m_text); }
    const QString &operator*() const { return *m_text; }
    QString &operator*() { return *m_text; }
    const QString *operator->() const { return m_text.get(); }
    QString *operator->() { return m_text.get(); }
    const QString &value() const
    {
        if (!m_text)
            throw std::bad_optional_access();
        return *m_text;
    }
    QString value_or(const QString &fallback) const { return m_text ? *m_text : fallback; }
    void reset() { m_text.reset(); }
    operator std::optional<QString>() const { return m_text ? std::optional<QString>(*m_text) : std::nullopt; }

    friend bool operator==(const OptionalText &a, const OptionalText &b)
    {
        return a.m_text && b.m_text ? *a.m_text == *b.m_text : !a.m_text && !b.m_text;
    }
    friend bool operator==(const OptionalText &a, const std::optional<QString> &b)
    {
        return a.m_text && b ? *a.m_text == *b : !a.m_text && !b;
    }
    friend bool operator==(const OptionalText &a, const QString &b) { return a.m_text && *a.m_text == b; }
    friend bool operator==(const OptionalText &a, std::nullopt_t) { return !a.m_text; }

private:
    std::unique_ptr<QString> m_text;
};

// One member of a group. A large subscription's groups list thousands of
// them, every proxy at least twice (its group and GLOBAL): the record is
// kept to a name and two pointers.
struct Proxy {
    QString name;
    // The core's type text of the proxy or nested group.
    SharedText type;
    // For a nested group: its current member.
    OptionalText now;

    static constexpr auto fields()
    {
        using namespace rec;
        return std::make_tuple(field<Required<QString>>("name", &Proxy::name), field<Required<QString>>("type", &Proxy::type),
                               field<Codec<std::optional<QString>>>("now", &Proxy::now));
    }
    DRAVIK_RECORD_READER(Proxy)
    DRAVIK_RECORD_WRITER(Proxy)
    DRAVIK_RECORD(Proxy)
};
Q_DECLARE_TYPEINFO(Proxy, Q_RELOCATABLE_TYPE);

// A group type read case-insensitively with the core's spellings; required.
struct GroupTypeCodec : rec::Required<GroupType> {
    static GroupType read(const Json &j) { return parseGroupType(rec::Codec<QString>::read(j)); }
};

// A proxy group as the core reports it.
struct Group {
    GroupType type = GroupType::Selector;
    QList<Proxy> all;
    std::optional<QString> now;
    std::optional<bool> hidden;
    std::optional<QString> testUrl;
    QString icon;
    QString name;

    static constexpr auto fields()
    {
        using namespace rec;
        return std::make_tuple(field<GroupTypeCodec>("type", &Group::type), field("all", &Group::all),
                               field("now", &Group::now), field("hidden", &Group::hidden), field("testUrl", &Group::testUrl),
                               field("icon", &Group::icon), field<Required<QString>>("name", &Group::name));
    }
    DRAVIK_RECORD_READER(Group)
    DRAVIK_RECORD_WRITER(Group)
    DRAVIK_RECORD(Group)
};

namespace GroupExt {
// The name shown as the group's selection, given the stored selection (may be "").
QString getCurrentSelectedName(const Group &group, const QString &proposedName);
} // namespace GroupExt

namespace GroupsExt {
// The first group with that name, or none.
std::optional<Group> getGroup(const QList<Group> &groups, const QString &name);
// Makes the groups of a rebuild hold what they have unchanged from the
// previous build: a group's member list equal to the previous group's of
// that name becomes that list, and in the other lists a member equal to a
// previous member of that name becomes that record (and its texts). A cell
// keeps the value it holds when an equal one comes, so the cells that read
// the groups would otherwise go on holding the previous build's lists (a
// large subscription's thousands of members) beside the new ones.
void shareUnchanged(QList<Group> &next, const QList<Group> &previous);
} // namespace GroupsExt

// One test URL's results: proxy name -> delay in milliseconds (or none),
// ordered by name as a map would be. The entries lie in one shared block
// (a subscription's ten thousand results take a third of a node-per-entry
// map); a single write moves the entries after it, so a batch of results
// goes in at once through assign.
class DelayTable {
public:
    using Entry = std::pair<QString, std::optional<int>>;

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::optional<int>;
        using difference_type = qsizetype;
        using pointer = const std::optional<int> *;
        using reference = const std::optional<int> &;

        const_iterator() = default;
        explicit const_iterator(QList<Entry>::const_iterator at) : m_at(at) {}
        const QString &key() const { return m_at->first; }
        const std::optional<int> &value() const { return m_at->second; }
        const std::optional<int> &operator*() const { return m_at->second; }
        const std::optional<int> *operator->() const { return &m_at->second; }
        const_iterator &operator++()
        {
            ++m_at;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator was = *this;
            ++m_at;
            return was;
        }
        bool operator==(const const_iterator &) const = default;

    private:
        QList<Entry>::const_iterator m_at;
    };

    DelayTable() = default;
    DelayTable(std::initializer_list<Entry> entries) { assign(QList<Entry>(entries)); }

    qsizetype size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    const_iterator begin() const { return const_iterator(m_entries.cbegin()); }
    const_iterator end() const { return const_iterator(m_entries.cend()); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    const_iterator constBegin() const { return begin(); }
    const_iterator constEnd() const { return end(); }
    const_iterator constFind(const QString &name) const;
    const_iterator find(const QString &name) const { return constFind(name); }
    bool contains(const QString &name) const { return constFind(name) != end(); }
    std::optional<int> value(const QString &name, std::optional<int> fallback = std::nullopt) const
    {
        const auto found = constFind(name);
        return found == end() ? fallback : *found;
    }
    QStringList keys() const;
    // The entry of that name, made (none) when missing.
    std::optional<int> &operator[](const QString &name);
    void insert(const QString &name, std::optional<int> delay) { (*this)[name] = delay; }
    // Stores every entry, in order (a later one for the same name wins), in
    // one pass over the table.
    void assign(QList<Entry> entries);
    void clear() { m_entries.clear(); }
    bool isSharedWith(const DelayTable &other) const { return m_entries.isSharedWith(other.m_entries); }
    bool operator==(const DelayTable &) const = default;

private:
    QList<Entry> m_entries;
};

// Delay test results: test URL -> proxy name -> delay in milliseconds (or none).
using DelayMap = QMap<QString, DelayTable>;

namespace rec {
template <>
struct Codec<DelayTable> {
    static DelayTable read(const Json &j);
    static Json write(const DelayTable &v);
    static QString text(const DelayTable &v);
};
template <>
struct TypeNameOf<DelayTable> {
    static QString get() { return QStringLiteral("Map<String, int?>"); }
};
} // namespace rec

// An amount of bytes: any JSON number; whole amounts are written and shown as
// integers, as the core sends them.
struct AmountCodec : rec::Codec<double> {
    static Json write(double v);
    static QString text(double v);
};

// Two amounts: rates (bytes per second) or totals (bytes).
struct Traffic {
    double up = 0;
    double down = 0;

    static constexpr auto fields()
    {
        using namespace rec;
        return std::make_tuple(field<AmountCodec>("up", &Traffic::up), field<AmountCodec>("down", &Traffic::down));
    }
    DRAVIK_RECORD_READER(Traffic)
    DRAVIK_RECORD_WRITER(Traffic)
    DRAVIK_RECORD(Traffic)
};

// An amount prepared for display: "1.5" and "KB".
struct TrafficShow {
    QString value;
    QString unit;

    static constexpr auto fields()
    {
        using namespace rec;
        return std::make_tuple(field("value", &TrafficShow::value), field("unit", &TrafficShow::unit));
    }
    DRAVIK_RECORD(TrafficShow)
};

namespace TrafficShowExt {
// value followed directly by unit.
QString show(const TrafficShow &traffic);
} // namespace TrafficShowExt

namespace NumExt {
// Bytes scaled by 1024 up to TB: value by NumExt::fixed, unit "B".."TB".
TrafficShow traffic(double bytes);
// The same scaling, value rounded to a whole number, unit " KB" etc.
TrafficShow shortTraffic(double bytes);
} // namespace NumExt

// A plan's traffic allowance as shown beside it: unlimitedText for 0; else
// the amount followed by " GB", or, when amountInBytes (the second panel
// dialect), the amount in bytes as NumExt::traffic value and unit with no
// space ("1.5GB").
QString formatPlanTransferEnable(qint64 amount, bool amountInBytes, const QString &unlimitedText);

namespace TrafficExt {
// Status-bar title: "3 KB/s\n300 B/s" (upload, then download).
QString trayTitle(const Traffic &traffic);
// One-line text: "1.5KB ↑ 0B ↓".
QString desc(const Traffic &traffic);
} // namespace TrafficExt

// One log line of the core or of the application.
struct Log {
    LogLevel logLevel = LogLevel::info;
    QString payload;
    // "yyyy-MM-dd HH:mm:ss", local time; stamped when the line is read or made.
    QString dateTime;

    static constexpr auto fields()
    {
        using namespace rec;
        return std::make_tuple(field("logLevel", "LogLevel", &Log::logLevel), field("payload", "Payload", &Log::payload),
                               field("dateTime", &Log::dateTime));
    }
    // A "dateTime" in the JSON is ignored: the line is stamped with the time of reading.
    static Log fromJson(const Json &json);
    // A line of the application's own, at info level, stamped now.
    static Log app(const QString &payload);
    // The stamp of a line read or made now (to the second, from the coarse
    // wall clock).
    static QString stampNow();
    DRAVIK_RECORD_WRITER(Log)
    DRAVIK_RECORD(Log)
};

// The addressing facts of a connection.
struct Metadata {
    qint64 uid = 0;
    QString network;
    QString sourceIP;
    QString sourcePort;
    QString destinationIP;
    QString destinationPort;
    QString host;
    std::optional<DnsMode> dnsMode;
    QString process;
    QString processPath;
    QString remoteDestination;
    QStringList sourceGeoIP;
    QStringList destinationGeoIP;
    QString destinationIPASN;
    QString sourceIPASN;
    QString specialRules;
    QString specialProxy;

    static constexpr auto fields()
    {
        using namespace rec;
        using M = Metadata;
        return std::make_tuple(field("uid", &M::uid), field("network", &M::network), field("sourceIP", &M::sourceIP),
                               field("sourcePort", &M::sourcePort), field("destinationIP", &M::destinationIP),
                               field("destinationPort", &M::destinationPort), field("host", &M::host), field("dnsMode", &M::dnsMode),
                               field("process", &M::process), field("processPath", &M::processPath),
                               field("remoteDestination", &M::remoteDestination), field("sourceGeoIP", &M::sourceGeoIP),
                               field("destinationGeoIP", &M::destinationGeoIP), field("destinationIPASN", &M::destinationIPASN),
                               field("sourceIPASN", &M::sourceIPASN), field("specialRules", &M::specialRules),
                               field("specialProxy", &M::specialProxy));
    }
    DRAVIK_RECORD_READER(Metadata)
    DRAVIK_RECORD_WRITER(Metadata)
    DRAVIK_RECORD(Metadata)
};

// One live connection.
struct TrackerInfo {
    QString id;
    qint64 upload = 0;
    qint64 download = 0;
    DateTime start;
    Metadata metadata;
    QStringList chains;
    QString rule;
    QString rulePayload;
    std::optional<qint64> downloadSpeed;
    std::optional<qint64> uploadSpeed;

    static constexpr auto fields()
    {
        using namespace rec;
        using T = TrackerInfo;
        return std::make_tuple(field<Required<QString>>("id", &T::id), field("upload", &T::upload), field("download", &T::download),
                               field<Required<DateTime>>("start", &T::start), field<Required<Metadata>>("metadata", &T::metadata),
                               field<Required<QStringList>>("chains", &T::chains), field<Required<QString>>("rule", &T::rule),
                               field<Required<QString>>("rulePayload", &T::rulePayload), field("downloadSpeed", &T::downloadSpeed),
                               field("uploadSpeed", &T::uploadSpeed));
    }
    DRAVIK_RECORD_READER(TrackerInfo)
    DRAVIK_RECORD_WRITER(TrackerInfo)
    DRAVIK_RECORD(TrackerInfo)
};

namespace TrackerInfoExt {
// "tcp://host/address:port", host and address masked, empty ones left out.
QString desc(const TrackerInfo &info);
} // namespace TrackerInfoExt

// The sort key of one member in a group sorted by delay.
struct DelayState {
    // 0: no result; negative: the test failed.
    int delay = 0;
    // The member is itself a group.
    bool group = false;

    static constexpr auto fields()
    {
        using namespace rec;
        return std::make_tuple(field("delay", &DelayState::delay), field("group", &DelayState::group));
    }
    DRAVIK_RECORD(DelayState)
};

namespace DelayStateExt {
// Negative, zero or positive as a sorts before, with or after b: measured
// delays first (fastest first), then untested, then failed; on equal delays
// a group comes first.
int compareTo(const DelayState &a, const DelayState &b);
} // namespace DelayStateExt
