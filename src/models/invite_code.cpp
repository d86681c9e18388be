/*
 * Converts invite codes, invite statistics and commission rows between JSON and plain structs.
 * Each fromJson first checks that its input is an object, then fills a fresh value field by field;
 * the two response readers also check their lists and hand each element to the record reader. A
 * value of the wrong kind ends the whole read with an exception, so no half-filled response comes
 * back. Fields read through switchInt are the exception: they fall back to 0.
 */
#include "models/invite_code.h"

#include "models/panel_json.h"
#include "models/record_readers.h"

namespace {

// A missing key gives 0, and so does a value boolToInt can't read: true becomes 1, "12" becomes
// 12, "abc" and 2.5 become 0. A 0 therefore doesn't prove that the answer held one.
qint64 switchInt(const Json &object, const char *key)
{
    const Json *v = recordread::field(object, key);
    return v ? paneljson::boolToInt(*v) : 0;
}

} // namespace

InviteCode InviteCode::fromJson(const Json &json)
{
    recordread::requireObject(json, "InviteCode");
    InviteCode c;
    c.id = recordread::number(json, "id", "InviteCode");
    c.userId = recordread::number(json, "user_id", "InviteCode");
    c.code = recordread::text(json, "code", "InviteCode");
    c.status = switchInt(json, "status");
    c.pv = recordread::number(json, "pv", "InviteCode");
    c.createdAt = recordread::number(json, "created_at", "InviteCode");
    c.updatedAt = recordread::number(json, "updated_at", "InviteCode");
    return c;
}

Json InviteCode::toJson() const
{
    return Json{{"id", id}, {"user_id", userId}, {"code", code}, {"status", status},
                {"pv", pv}, {"created_at", createdAt}, {"updated_at", updatedAt}};
}

InviteCodeResponse InviteCodeResponse::fromJson(const Json &json)
{
    recordread::requireObject(json, "InviteCodeResponse");
    const Json *codes = recordread::field(json, "codes");
    // wrongKind has to throw here, because the loops below dereference both pointers without
    // another check.
    if (!codes || !codes->is_array())
        recordread::wrongKind("InviteCodeResponse", "codes", "a list");
    const Json *stat = recordread::field(json, "stat");
    if (!stat || !stat->is_array())
        recordread::wrongKind("InviteCodeResponse", "stat", "a list");
    InviteCodeResponse r;
    for (const Json &item : *codes) {
        if (!item.is_object())
            recordread::wrongKind("InviteCodeResponse", "codes", "a list of objects");
        r.codes.push_back(InviteCode::fromJson(item));
    }
    for (const Json &item : *stat) {
        // Entries are told apart by position, so a bad one ends the read; skipping it would shift
        // the later figures. A fraction is cut toward zero: 12.9 becomes 12.
        if (item.is_number_integer())
            r.stat.push_back(item.get<qint64>());
        else if (item.is_number_float())
            r.stat.push_back(qint64(item.get<double>()));
        else
            recordread::wrongKind("InviteCodeResponse", "stat", "a list of numbers");
    }
    return r;
}

Json InviteCodeResponse::toJson() const
{
    Json codesJson = Json::array();
    for (const auto &c : codes)
        codesJson.push_back(c.toJson());
    Json statJson = Json::array();
    for (qint64 v : stat)
        statJson.push_back(v);
    return Json{{"codes", codesJson}, {"stat", statJson}};
}

CommissionRecord CommissionRecord::fromJson(const Json &json)
{
    recordread::requireObject(json, "CommissionRecord");
    CommissionRecord r;
    // Unlike the id of an invite code, this one goes through the tolerant reader, as do the
    // amounts and the time; only the trade number is read as text.
    r.id = switchInt(json, "id");
    r.tradeNo = recordread::text(json, "trade_no", "CommissionRecord");
    r.orderAmount = switchInt(json, "order_amount");
    r.getAmount = switchInt(json, "get_amount");
    r.createdAt = switchInt(json, "created_at");
    return r;
}

Json CommissionRecord::toJson() const
{
    return Json{{"id", id}, {"trade_no", tradeNo}, {"order_amount", orderAmount}, {"get_amount", getAmount}, {"created_at", createdAt}};
}

CommissionRecordsResponse CommissionRecordsResponse::fromJson(const Json &json)
{
    recordread::requireObject(json, "CommissionRecordsResponse");
    const Json *data = recordread::field(json, "data");
    if (!data || !data->is_array())
        recordread::wrongKind("CommissionRecordsResponse", "data", "a list");
    CommissionRecordsResponse r;
    for (const Json &item : *data) {
        if (!item.is_object())
            recordread::wrongKind("CommissionRecordsResponse", "data", "a list of objects");
        r.data.push_back(CommissionRecord::fromJson(item));
    }
    // Taken from the answer, not counted, so it may differ from the number of rows in data.
    r.total = switchInt(json, "total");
    return r;
}

Json CommissionRecordsResponse::toJson() const
{
    Json list = Json::array();
    for (const auto &r : data)
        list.push_back(r.toJson());
    return Json{{"data", list}, {"total", total}};
}
