#pragma once
// Row records of the six tables, the column encodings of lists, maps and the
// usage record, and the conversion of rows to and from statement values.
//
// Readers are tolerant: a JSON column that does not parse, or that holds the
// wrong shape, reads as its empty value and adds a warning, so one damaged row
// never makes a whole list unreadable.

#include "database/sql_session.h"
#include "database/stored_values.h"

#include "enums/enums.h"

#include <QPair>
#include <QStringList>

#include <optional>

using StringPairs = QList<QPair<QString, QString>>;

struct StoredSubscriptionInfo {
    qint64 upload = 0;
    qint64 download = 0;
    qint64 total = 0;
    qint64 expire = 0;
    bool operator==(const StoredSubscriptionInfo &) const = default;
};

struct RawProfile {
    qint64 id = 0;
    QString label;
    std::optional<QString> currentGroupName;
    QString url;
    std::optional<qint64> lastUpdateDate; // whole seconds since 1970 (UTC)
    OverwriteType overwriteType = OverwriteType::standard;
    std::optional<qint64> scriptId;
    std::optional<QString> matchTarget;
    qint64 autoUpdateDurationMillis = 0;
    std::optional<StoredSubscriptionInfo> subscriptionInfo;
    bool autoUpdate = true;
    StringPairs selectedMap;
    QStringList unfoldSet;
    std::optional<qint64> order;
    bool operator==(const RawProfile &) const = default;
};

struct RawScript {
    qint64 id = 0;
    QString label;
    qint64 lastUpdateTime = 0; // whole seconds since 1970 (UTC)
    bool operator==(const RawScript &) const = default;
};

struct RawRule {
    qint64 id = 0;
    RuleAction ruleAction = RuleAction::DOMAIN;
    std::optional<QString> content;
    std::optional<QString> ruleTarget;
    std::optional<QString> ruleProvider;
    std::optional<QString> subRule;
    bool noResolve = false;
    bool src = false;
    bool operator==(const RawRule &) const = default;
};

struct RawProfileRuleLink {
    QString id;
    std::optional<qint64> profileId;
    qint64 ruleId = 0;
    std::optional<RuleScene> scene;
    std::optional<QString> order;
    bool operator==(const RawProfileRuleLink &) const = default;
};

struct RawProxyGroup {
    qint64 id = 0;
    std::optional<qint64> profileId;
    QString name;
    QString type;
    std::optional<QStringList> proxies;
    std::optional<QStringList> use;
    std::optional<QString> url;
    std::optional<qint64> interval;
    std::optional<qint64> timeout;
    std::optional<qint64> maxFailedTimes;
    std::optional<bool> lazy;
    std::optional<bool> disableUDP;
    std::optional<QString> filter;
    std::optional<QString> excludeFilter;
    std::optional<QString> excludeType;
    std::optional<QString> expectedStatus;
    std::optional<bool> includeAll;
    std::optional<bool> includeAllProxies;
    std::optional<bool> includeAllProviders;
    std::optional<bool> hidden;
    std::optional<QString> icon;
    std::optional<QString> order;
    bool operator==(const RawProxyGroup &) const = default;
};

struct IconRecord {
    QString url;
    qint64 lastAccessed = 0; // milliseconds since 1970
    bool operator==(const IconRecord &) const = default;
};

// Column encodings. fromSql never throws: damage is reported in warnings.
namespace columns {
QString stringSetToSql(const QStringList &set);
QStringList stringSetFromSql(const QString &text, QStringList &warnings);
QString stringMapToSql(const StringPairs &map);
StringPairs stringMapFromSql(const QString &text, QStringList &warnings);
QVariant stringListToSql(const std::optional<QStringList> &list);
std::optional<QStringList> stringListFromSql(const QVariant &value, QStringList &warnings);
QVariant subscriptionInfoToSql(const std::optional<StoredSubscriptionInfo> &info);
std::optional<StoredSubscriptionInfo> subscriptionInfoFromSql(const QVariant &value, QStringList &warnings);
} // namespace columns

// Statement values in the table's column order, and readers of a result row
// that holds the table's columns (selectList) from offset on.
QVariantList toValues(const RawProfile &row);
QVariantList toValues(const RawScript &row);
QVariantList toValues(const RawRule &row);
QVariantList toValues(const RawProfileRuleLink &row);
QVariantList toValues(const RawProxyGroup &row);
QVariantList toValues(const IconRecord &row);

RawProfile readProfile(const SqlRow &row, int offset, QStringList &warnings);
RawScript readScript(const SqlRow &row, int offset);
RawRule readRule(const SqlRow &row, int offset);
RawProfileRuleLink readLink(const SqlRow &row, int offset);
RawProxyGroup readProxyGroup(const SqlRow &row, int offset, QStringList &warnings);
IconRecord readIconRecord(const SqlRow &row, int offset);
