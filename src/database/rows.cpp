/*
 * Translates between the row structs and SQL values. toValues lists a struct's fields in column
 * order, and the readers pick them up at the same positions counted from an offset, so both must
 * change together with the schema's column list. Lists, maps and the usage record pass through the
 * JSON functions in the columns namespace, which turn damaged text into an empty value and add a
 * warning to the caller's list. Optionals stand for SQL NULL in both directions.
 */
#include "database/rows.h"

#include "foundation/json_errors.h"

#include "foundation/json.h"

namespace {

// Qt binds a null QString as NULL; an empty text must stay an empty text.
QString nonNull(const QString &value) { return value.isNull() ? QStringLiteral("") : value; }
// An absent value becomes NULL, while a present but null QString becomes an empty text, so optText
// can tell the two apart on reading.
QVariant nullable(const std::optional<QString> &value) { return value ? QVariant(nonNull(*value)) : QVariant(); }
QVariant nullable(const std::optional<qint64> &value) { return value ? QVariant(*value) : QVariant(); }
QVariant nullable(const std::optional<bool> &value) { return value ? QVariant(*value ? 1 : 0) : QVariant(); }

std::optional<QString> optText(const QVariant &v)
{
    if (v.isNull())
        return std::nullopt;
    return v.toString();
}
std::optional<qint64> optInt(const QVariant &v)
{
    if (v.isNull())
        return std::nullopt;
    return v.toLongLong();
}
// Any non-zero number counts as true. NULL converts to 0 and reads as false, so columns where NULL
// has a meaning of its own go through optFlag.
bool flag(const QVariant &v) { return v.toLongLong() != 0; }
std::optional<bool> optFlag(const QVariant &v)
{
    if (v.isNull())
        return std::nullopt;
    return flag(v);
}

// A text of 80 characters stays whole; one of 81 is cut to 80 and gets three dots.
QString shortened(const QString &text) { return text.size() > 80 ? text.left(80) + QStringLiteral("...") : text; }

// Parses a stored JSON text; a text that does not parse reads as null.
Json parseColumn(const QString &text, const char *column, QStringList &warnings)
{
    QString error;
    Json value = json::parseReporting(text.toUtf8(), &error);
    if (value.is_discarded()) {
        // The position only: stored values may hold secrets.
        warnings.append(QStringLiteral("Unreadable %1 column ignored: %2").arg(QLatin1String(column), error));
        // The null pointer becomes a JSON null, which callers take as already reported.
        return nullptr;
    }
    return value;
}

QStringList textArray(const Json &value, const char *column, const QString &raw, QStringList &warnings)
{
    QStringList out;
    if (!value.is_array()) {
        // Null adds no warning here: either parseColumn has reported the damage, or the stored
        // text was a literal null.
        if (!value.is_null())
            warnings.append(QStringLiteral("Unexpected %1 column ignored: %2").arg(QLatin1String(column), shortened(raw)));
        return out;
    }
    for (const auto &item : value) {
        // Only the bad element is lost: ["a", 1, "b"] reads as a and b with one warning.
        if (item.is_string())
            out.append(QString::fromStdString(item.get<std::string>()));
        else
            warnings.append(QStringLiteral("Non-text element of %1 ignored: %2").arg(QLatin1String(column), shortened(raw)));
    }
    return out;
}

QString dumpArray(const QStringList &list)
{
    // Starting from an explicit array makes an empty list come out as [] and not as null, which
    // would no longer read as a list.
    Json array = Json::array();
    for (const auto &item : list)
        array.push_back(item.toStdString());
    return json::dump(array);
}

} // namespace

namespace columns {

QString stringSetToSql(const QStringList &set) { return dumpArray(set); }

QStringList stringSetFromSql(const QString &text, QStringList &warnings)
{
    QStringList out;
    for (const auto &item : textArray(parseColumn(text, "unfold_set", warnings), "unfold_set", text, warnings)) {
        // Restores the uniqueness of a set, which a JSON array does not enforce. The first
        // occurrence keeps its place: ["b", "a", "b"] reads as b, a.
        if (!out.contains(item))
            out.append(item);
    }
    return out;
}

QString stringMapToSql(const StringPairs &map)
{
    Json object = Json::object();
    // Assigning by key lets the last of several pairs with the same key win.
    for (const auto &[key, value] : map)
        object[key.toStdString()] = value.toStdString();
    return json::dump(object);
}

StringPairs stringMapFromSql(const QString &text, QStringList &warnings)
{
    StringPairs out;
    const Json value = parseColumn(text, "selected_map", warnings);
    if (!value.is_object()) {
        if (!value.is_null())
            warnings.append(QStringLiteral("Unexpected selected_map column ignored: ") + shortened(text));
        return out;
    }
    for (auto it = value.begin(); it != value.end(); ++it) {
        // An entry with a non-text value is skipped and named by its key alone; the others are
        // kept.
        if (it.value().is_string())
            out.append({QString::fromStdString(it.key()), QString::fromStdString(it.value().get<std::string>())});
        else
            warnings.append(QStringLiteral("Non-text entry of selected_map ignored: ") + QString::fromStdString(it.key()));
    }
    return out;
}

// Keeps an absent list (NULL) apart from an empty one ([]); the two also read back as different
// values.
QVariant stringListToSql(const std::optional<QStringList> &list) { return list ? QVariant(dumpArray(*list)) : QVariant(); }

// Unlike the set and map readers, this returns an absent value for damaged text or a wrong shape,
// so damage is not mistaken for a list that was stored empty. Bad elements inside a valid array
// are still dropped one by one.
std::optional<QStringList> stringListFromSql(const QVariant &value, QStringList &warnings)
{
    if (value.isNull())
        return std::nullopt;
    const QString text = value.toString();
    const Json parsed = parseColumn(text, "proxy list", warnings);
    if (!parsed.is_array()) {
        if (!parsed.is_null())
            warnings.append(QStringLiteral("Unexpected proxy list column ignored: ") + shortened(text));
        return std::nullopt;
    }
    return textArray(parsed, "proxy list", text, warnings);
}

QVariant subscriptionInfoToSql(const std::optional<StoredSubscriptionInfo> &info)
{
    if (!info)
        return {};
    Json object = Json::object();
    object["upload"] = info->upload;
    object["download"] = info->download;
    object["total"] = info->total;
    object["expire"] = info->expire;
    return json::dump(object);
}

std::optional<StoredSubscriptionInfo> subscriptionInfoFromSql(const QVariant &value, QStringList &warnings)
{
    if (value.isNull())
        return std::nullopt;
    const QString text = value.toString();
    const Json parsed = parseColumn(text, "subscription_info", warnings);
    if (!parsed.is_object()) {
        if (!parsed.is_null())
            warnings.append(QStringLiteral("Unexpected subscription_info column ignored: ") + shortened(text));
        return std::nullopt;
    }
    // Reads one counter without ever failing the record: 12.9 gives 12, a text such as "5" gives 0
    // with a warning, and null gives 0 silently. The integer test comes first because large whole
    // numbers would lose digits on the way through double.
    auto number = [&](const char *key) -> qint64 {
        const Json &item = json::at(parsed, key);
        if (item.is_number_integer())
            return item.get<qint64>();
        if (item.is_number())
            return qint64(item.get<double>()); // cut towards zero
        if (!item.is_null())
            warnings.append(QStringLiteral("Non-number %1 of subscription_info read as 0").arg(QLatin1String(key)));
        return 0;
    };
    return StoredSubscriptionInfo{number("upload"), number("download"), number("total"), number("expire")};
}

} // namespace columns

// Gives 14 values, which readProfile expects at offsets 0 to 13. label and url may not be NULL in
// the table, so they pass through nonNull, while the other texts may be absent.
QVariantList toValues(const RawProfile &r)
{
    return {r.id,
            nonNull(r.label),
            nullable(r.currentGroupName),
            nonNull(r.url),
            nullable(r.lastUpdateDate),
            enumName(r.overwriteType),
            nullable(r.scriptId),
            nullable(r.matchTarget),
            r.autoUpdateDurationMillis,
            columns::subscriptionInfoToSql(r.subscriptionInfo),
            r.autoUpdate ? 1 : 0,
            columns::stringMapToSql(r.selectedMap),
            columns::stringSetToSql(r.unfoldSet),
            nullable(r.order)};
}

QVariantList toValues(const RawScript &r) { return {r.id, nonNull(r.label), r.lastUpdateTime}; }

QVariantList toValues(const RawRule &r)
{
    return {r.id, enumName(r.ruleAction), nullable(r.content), nullable(r.ruleTarget),
            nullable(r.ruleProvider), nullable(r.subRule), r.noResolve ? 1 : 0, r.src ? 1 : 0};
}

QVariantList toValues(const RawProfileRuleLink &r)
{
    // A link without a scene must be stored as NULL, because the rule queries look for such links
    // with IS NULL.
    return {nonNull(r.id), nullable(r.profileId), r.ruleId, r.scene ? QVariant(enumName(*r.scene)) : QVariant(),
            nullable(r.order)};
}

// Gives 22 values, matching offsets 0 to 21 in readProxyGroup. The switches have three states:
// NULL for not set, 0 for off and 1 for on.
QVariantList toValues(const RawProxyGroup &r)
{
    return {r.id,
            nullable(r.profileId),
            nonNull(r.name),
            nonNull(r.type),
            columns::stringListToSql(r.proxies),
            columns::stringListToSql(r.use),
            nullable(r.url),
            nullable(r.interval),
            nullable(r.timeout),
            nullable(r.maxFailedTimes),
            nullable(r.lazy),
            nullable(r.disableUDP),
            nullable(r.filter),
            nullable(r.excludeFilter),
            nullable(r.excludeType),
            nullable(r.expectedStatus),
            nullable(r.includeAll),
            nullable(r.includeAllProxies),
            nullable(r.includeAllProviders),
            nullable(r.hidden),
            nullable(r.icon),
            nullable(r.order)};
}

QVariantList toValues(const IconRecord &r) { return {nonNull(r.url), r.lastAccessed}; }

// o is the index of the first profile column, so the reader also fits a joined row where other
// columns come before or after it.
RawProfile readProfile(const SqlRow &row, int o, QStringList &warnings)
{
    RawProfile r;
    r.id = row.at(o + 0).toLongLong();
    r.label = row.at(o + 1).toString();
    r.currentGroupName = optText(row.at(o + 2));
    r.url = row.at(o + 3).toString();
    r.lastUpdateDate = optInt(row.at(o + 4));
    const QString overwrite = row.at(o + 5).toString();
    // An unknown name leaves the member at its default, standard. The id is read earlier so that
    // the warning can name the profile.
    if (auto type = enumFromName<OverwriteType>(overwrite))
        r.overwriteType = *type;
    else
        warnings.append(QStringLiteral("Unknown overwrite type of profile %1 read as standard: %2").arg(r.id).arg(overwrite));
    r.scriptId = optInt(row.at(o + 6));
    r.matchTarget = optText(row.at(o + 7));
    r.autoUpdateDurationMillis = row.at(o + 8).toLongLong();
    r.subscriptionInfo = columns::subscriptionInfoFromSql(row.at(o + 9), warnings);
    r.autoUpdate = flag(row.at(o + 10));
    r.selectedMap = columns::stringMapFromSql(row.at(o + 11).toString(), warnings);
    r.unfoldSet = columns::stringSetFromSql(row.at(o + 12).toString(), warnings);
    r.order = optInt(row.at(o + 13));
    return r;
}

RawScript readScript(const SqlRow &row, int o) { return {row.at(o).toLongLong(), row.at(o + 1).toString(), row.at(o + 2).toLongLong()}; }

RawRule readRule(const SqlRow &row, int o)
{
    RawRule r;
    r.id = row.at(o).toLongLong();
    // Only the action is taken from the parse result, and without a warnings list this reader
    // reports nothing about the stored name.
    r.ruleAction = parseStoredRuleAction(row.at(o + 1).toString()).action;
    r.content = optText(row.at(o + 2));
    r.ruleTarget = optText(row.at(o + 3));
    r.ruleProvider = optText(row.at(o + 4));
    r.subRule = optText(row.at(o + 5));
    r.noResolve = flag(row.at(o + 6));
    r.src = flag(row.at(o + 7));
    return r;
}

RawProfileRuleLink readLink(const SqlRow &row, int o)
{
    return {row.at(o).toString(), optInt(row.at(o + 1)), row.at(o + 2).toLongLong(),
            parseStoredRuleScene(optText(row.at(o + 3))), optText(row.at(o + 4))};
}

RawProxyGroup readProxyGroup(const SqlRow &row, int o, QStringList &warnings)
{
    RawProxyGroup r;
    r.id = row.at(o + 0).toLongLong();
    r.profileId = optInt(row.at(o + 1));
    r.name = row.at(o + 2).toString();
    // The type stays plain text at this stage. An unknown one passes here and fails in
    // toProxyGroup, where the caller can leave out that single row.
    r.type = row.at(o + 3).toString();
    r.proxies = columns::stringListFromSql(row.at(o + 4), warnings);
    r.use = columns::stringListFromSql(row.at(o + 5), warnings);
    r.url = optText(row.at(o + 6));
    r.interval = optInt(row.at(o + 7));
    r.timeout = optInt(row.at(o + 8));
    r.maxFailedTimes = optInt(row.at(o + 9));
    r.lazy = optFlag(row.at(o + 10));
    r.disableUDP = optFlag(row.at(o + 11));
    r.filter = optText(row.at(o + 12));
    r.excludeFilter = optText(row.at(o + 13));
    r.excludeType = optText(row.at(o + 14));
    r.expectedStatus = optText(row.at(o + 15));
    r.includeAll = optFlag(row.at(o + 16));
    r.includeAllProxies = optFlag(row.at(o + 17));
    r.includeAllProviders = optFlag(row.at(o + 18));
    r.hidden = optFlag(row.at(o + 19));
    r.icon = optText(row.at(o + 20));
    r.order = optText(row.at(o + 21));
    return r;
}

IconRecord readIconRecord(const SqlRow &row, int o) { return {row.at(o).toString(), row.at(o + 1).toLongLong()}; }
