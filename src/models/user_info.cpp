/*
 * Reads a panel's user object into the account record and writes it back. Texts pass through
 * trimmedText and amounts through _userInfoInt, so an absent or malformed value becomes an empty
 * text or 0 instead of an error. When the plain e-mail is empty, a fallback search over the other
 * identifiers fills it.
 */
#include "models/user_info.h"

#include "models/panel_json.h"

#include <cctype>
#include <cmath>

namespace paneljson {

std::optional<qint64> parseIntegerText(const QString &input, bool trim)
{
    QString text = trim ? input.trimmed() : input;
    if (text.isEmpty())
        return std::nullopt;
    bool negative = false;
    if (text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-'))) {
        negative = text.startsWith(QLatin1Char('-'));
        text = text.mid(1);
    }
    int base = 10;
    if (text.startsWith(QLatin1String("0x")) || text.startsWith(QLatin1String("0X"))) {
        base = 16;
        text = text.mid(2);
    }
    if (text.isEmpty())
        return std::nullopt;
    // Checked by hand because toLongLong alone would accept surrounding spaces or a second sign:
    // "+-5" arrives here as "-5" and is rejected.
    for (const QChar c : text) {
        const bool ok = base == 10 ? (c >= QLatin1Char('0') && c <= QLatin1Char('9')) : std::isxdigit(c.unicode()) && c.unicode() < 128;
        if (!ok)
            return std::nullopt;
    }
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, base);
    if (!ok)
        return std::nullopt;
    // The sign was cut off before the "0x" test, so "-0x1F" parses as 31 and returns -31.
    return negative ? -value : value;
}

} // namespace paneljson

namespace {

QString trimmedText(const Json &object, const char *key)
{
    const Json &v = json::at(object, key);
    return v.is_null() ? QString() : paneljson::textForm(v).trimmed();
}

} // namespace

qint64 _userInfoInt(const Json &value)
{
    if (value.is_number_integer())
        return value.is_number_unsigned() ? qint64(value.get<quint64>()) : value.get<qint64>();
    // Truncates toward zero, so 12.9 gives 12; NaN and infinity have no integer value and give 0.
    if (value.is_number_float()) {
        const double d = value.get<double>();
        return std::isfinite(d) ? qint64(d) : 0;
    }
    if (value.is_string())
        return paneljson::parseIntegerText(QString::fromStdString(value.get<std::string>())).value_or(0);
    return 0;
}

QString resolveUserEmailFromPanelJson(const Json &json)
{
    const QString e = trimmedText(json, "email");
    if (!e.isEmpty() && e.contains(QLatin1Char('@')))
        return e;
    Json methods = json::at(json, "auth_methods");
    if (methods.is_null())
        methods = json::at(json, "authMethods");
    if (methods.is_array()) {
        // First pass: the first entry that looks like mail by its type or by an "@" wins, even
        // when a phone entry stands before it.
        for (const Json &entry : methods) {
            if (!entry.is_object())
                continue;
            const QString type = trimmedText(entry, "auth_type").toLower();
            const QString id = trimmedText(entry, "auth_identifier");
            if (id.isEmpty())
                continue;
            if (type == QLatin1String("email") || type.contains(QLatin1String("mail")) || id.contains(QLatin1Char('@')))
                return id;
        }
        // Second pass, reached only when nothing looked like mail: settles for the first non-empty
        // identifier of whatever type.
        for (const Json &entry : methods) {
            if (!entry.is_object())
                continue;
            const QString id = trimmedText(entry, "auth_identifier");
            if (!id.isEmpty())
                return id;
        }
    }
    const QString x = trimmedText(json, "identifier");
    if (x.contains(QLatin1Char('@')))
        return x;
    // Last resort: the "email" text without an "@", or an empty string.
    return e;
}

UserInfo UserInfo::fromJson(const Json &json)
{
    UserInfo u;
    u.email = trimmedText(json, "email");
    if (u.email.isEmpty())
        u.email = resolveUserEmailFromPanelJson(json);
    u.uuid = trimmedText(json, "uuid");
    u.balance = _userInfoInt(json::at(json, "balance"));
    // The first key that is not null decides, even if its value reads as 0: "abc" under
    // "commission_balance" gives 0 and "commission" is not consulted.
    for (const char *key : {"commission_balance", "commissionBalance", "commission"}) {
        const Json &v = json::at(json, key);
        if (!v.is_null()) {
            u.commissionBalance = _userInfoInt(v);
            break;
        }
    }
    return u;
}

Json UserInfo::toJson() const
{
    return Json{{"email", email}, {"uuid", uuid}, {"balance", balance}, {"commission_balance", commissionBalance}};
}

UserInfoResponse UserInfoResponse::fromJson(const Json &json)
{
    const Json &d = json::at(json, "data");
    return UserInfoResponse{d.is_object() ? UserInfo::fromJson(d) : UserInfo{}};
}
