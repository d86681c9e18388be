#include "models/plan.h"

#include "models/panel_json.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

const Json &planField(const Json &object, const char *key) { return json::at(object, key); }

std::optional<QString> asText(const Json &value)
{
    if (value.is_null() || value.is_discarded())
        return std::nullopt;
    return paneljson::textForm(value);
}

std::optional<qint64> fromDouble(double d, bool round)
{
    if (!std::isfinite(d))
        return std::nullopt;
    d = round ? std::round(d) : std::trunc(d); // std::round: halves away from zero
    if (d >= 9.2e18 || d <= -9.2e18)
        return std::nullopt;
    return qint64(d);
}

std::optional<qint64> readInt(const Json &value, bool roundFraction)
{
    if (value.is_null() || value.is_discarded())
        return std::nullopt;
    if (value.is_number_unsigned())
        return qint64(value.get<quint64>());
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_number_float())
        return fromDouble(value.get<double>(), roundFraction);
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    if (value.is_string()) {
        bool ok = false;
        const qint64 n = QString::fromStdString(value.get<std::string>()).trimmed().toLongLong(&ok, 10);
        return ok ? std::optional<qint64>(n) : std::nullopt;
    }
    return std::nullopt;
}

std::optional<double> readDecimal(const Json &value)
{
    if (value.is_null() || value.is_discarded())
        return std::nullopt;
    if (value.is_number())
        return value.get<double>();
    bool ok = false;
    const double d = paneljson::textForm(value).trimmed().toDouble(&ok);
    return ok && std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
}

double twoPlaces(double v) { return std::round(v * 100.0) / 100.0; }

} // namespace

std::optional<qint64> Plan::_safeIntFromJson(const Json &value) { return readInt(value, false); }

std::optional<qint64> Plan::_safeCentsFromJson(const Json &value) { return readInt(value, true); }

qint64 Plan::_boolToInt(const Json &value)
{
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    if (value.is_number())
        return readInt(value, false).value_or(0);
    return 0;
}

Plan Plan::fromJson(const Json &j)
{
    Plan p;
    p.id = _safeIntFromJsonRequired(planField(j, "id"));
    p.groupId = _safeIntFromJsonRequired(planField(j, "group_id"));
    p.transferEnable = _safeIntFromJson(planField(j, "transfer_enable"));
    p.deviceLimit = _safeIntFromJson(planField(j, "device_limit"));
    const Json &name = planField(j, "name");
    if (!name.is_string())
        throw std::invalid_argument("plan: name must be a text");
    p.name = QString::fromStdString(name.get<std::string>());
    p.speedLimit = _safeIntFromJson(planField(j, "speed_limit"));
    p.show = _boolToInt(planField(j, "show"));
    p.sort = _safeIntFromJson(planField(j, "sort"));
    p.renew = _boolToInt(planField(j, "renew"));
    const Json &content = planField(j, "content");
    if (!content.is_null() && !content.is_string())
        throw std::invalid_argument("plan: content must be a text or null");
    if (content.is_string())
        p.content = QString::fromStdString(content.get<std::string>());
    p.monthPrice = _safeCentsFromJson(planField(j, "month_price"));
    p.quarterPrice = _safeCentsFromJson(planField(j, "quarter_price"));
    p.halfYearPrice = _safeCentsFromJson(planField(j, "half_year_price"));
    p.yearPrice = _safeCentsFromJson(planField(j, "year_price"));
    p.twoYearPrice = _safeCentsFromJson(planField(j, "two_year_price"));
    p.threeYearPrice = _safeCentsFromJson(planField(j, "three_year_price"));
    p.onetimePrice = _safeCentsFromJson(planField(j, "onetime_price"));
    p.resetPrice = _safeCentsFromJson(planField(j, "reset_price"));
    p.resetTrafficMethod = _safeIntFromJson(planField(j, "reset_traffic_method"));
    p.capacityLimit = _safeIntFromJson(planField(j, "capacity_limit"));
    p.createdAt = _safeIntFromJsonRequired(planField(j, "created_at"));
    p.updatedAt = _safeIntFromJsonRequired(planField(j, "updated_at"));
    return p;
}

Json Plan::toJson() const
{
    Json j = Json::object();
    j["id"] = id;
    j["group_id"] = groupId;
    j["transfer_enable"] = transferEnable;
    j["device_limit"] = deviceLimit;
    j["name"] = name;
    j["speed_limit"] = speedLimit;
    j["show"] = show != 0;
    j["sort"] = sort;
    j["renew"] = renew != 0;
    j["content"] = content;
    j["month_price"] = monthPrice;
    j["quarter_price"] = quarterPrice;
    j["half_year_price"] = halfYearPrice;
    j["year_price"] = yearPrice;
    j["two_year_price"] = twoYearPrice;
    j["three_year_price"] = threeYearPrice;
    j["onetime_price"] = onetimePrice;
    j["reset_price"] = resetPrice;
    j["reset_traffic_method"] = resetTrafficMethod;
    j["capacity_limit"] = capacityLimit;
    j["created_at"] = createdAt;
    j["updated_at"] = updatedAt;
    return j;
}

PlanResponse PlanResponse::fromJson(const Json &j)
{
    const Json &data = planField(j, "data");
    if (!data.is_array())
        throw std::invalid_argument("plan list: data must be a list");
    PlanResponse out;
    for (const Json &e : data) {
        if (!e.is_object())
            throw std::invalid_argument("plan list: entry must be an object");
        out.data.push_back(std::make_shared<const Plan>(Plan::fromJson(e)));
    }
    return out;
}

Json PlanResponse::toJson() const
{
    Json list = Json::array();
    for (const PlanPtr &p : data)
        list.push_back(p->toJson());
    return Json{{"data", list}};
}

PlanBillingOption PlanBillingOption::fromJson(const Json &j)
{
    PlanBillingOption o;
    o.quantity = Plan::_safeIntFromJson(planField(j, "quantity")).value_or(1);
    o.unitTime = asText(planField(j, "unit_time")).value_or(QStringLiteral("Month"));
    o.price = Plan::_safeCentsFromJson(planField(j, "price")).value_or(0);
    o.listPrice = Plan::_safeCentsFromJson(planField(j, "list_price"));
    o.months = Plan::_safeIntFromJson(planField(j, "months")).value_or(o.quantity);
    o.type = asText(planField(j, "type")).value_or(QStringLiteral("ppanel_q_") + QString::number(o.quantity));
    o.tierDiscountOffPercent = readDecimal(planField(j, "tier_discount_off_percent"));
    if (!o.tierDiscountOffPercent && o.listPrice && *o.listPrice > 0 && o.price < *o.listPrice)
        o.tierDiscountOffPercent = twoPlaces(double(*o.listPrice - o.price) / double(*o.listPrice) * 100.0);
    return o;
}

PlanDetail PlanDetail::fromJson(const Json &j)
{
    try {
        if (!j.is_object())
            return {};
        PlanDetail d;
        d.id = Plan::_safeIntFromJsonRequired(planField(j, "id"));
        d.transferEnable = Plan::_safeIntFromJsonRequired(planField(j, "transfer_enable"));
        d.deviceLimit = Plan::_safeIntFromJson(planField(j, "device_limit"));
        d.name = asText(planField(j, "name")).value_or(QString());
        d.speedLimit = Plan::_safeIntFromJson(planField(j, "speed_limit"));
        d.show = Plan::_safeIntFromJsonRequired(planField(j, "show"));
        d.content = asText(planField(j, "content"));
        d.monthPrice = Plan::_safeCentsFromJson(planField(j, "month_price"));
        d.quarterPrice = Plan::_safeCentsFromJson(planField(j, "quarter_price"));
        d.halfYearPrice = Plan::_safeCentsFromJson(planField(j, "half_year_price"));
        d.yearPrice = Plan::_safeCentsFromJson(planField(j, "year_price"));
        d.twoYearPrice = Plan::_safeCentsFromJson(planField(j, "two_year_price"));
        d.threeYearPrice = Plan::_safeCentsFromJson(planField(j, "three_year_price"));
        d.onetimePrice = Plan::_safeCentsFromJson(planField(j, "onetime_price"));
        d.resetPrice = Plan::_safeCentsFromJson(planField(j, "reset_price"));
        d.resetTrafficMethod = asText(planField(j, "reset_traffic_method"));
        d.capacityLimit = Plan::_safeIntFromJson(planField(j, "capacity_limit"));
        d.unitPrice = Plan::_safeCentsFromJson(planField(j, "unit_price"));
        d.unitTime = asText(planField(j, "unit_time"));
        const Json &options = planField(j, "billing_options");
        if (options.is_array()) {
            QList<PlanBillingOption> list;
            for (const Json &e : options) {
                if (!e.is_object())
                    continue;
                PlanBillingOption o = PlanBillingOption::fromJson(e);
                if (o.price > 0)
                    list.push_back(std::move(o));
            }
            if (!list.isEmpty())
                d.billingOptions = std::move(list);
        }
        return d;
    } catch (...) {
        return {};
    }
}

Coupon Coupon::fromJson(const Json &j)
{
    const Json &limits = planField(j, "limit_plan_ids");
    if (!limits.is_null() && !limits.is_array())
        throw std::invalid_argument("coupon: limit_plan_ids must be a list");
    Coupon c;
    c.code = asText(planField(j, "code")).value_or(QString());
    c.name = asText(planField(j, "name")).value_or(QString());
    c.type = Plan::_safeIntFromJson(planField(j, "type")).value_or(0);
    c.value = Plan::_safeIntFromJson(planField(j, "value")).value_or(0);
    return c;
}

qint64 Coupon::calculateDiscountedPrice(qint64 price) const
{
    qint64 out;
    if (type == 1) {
        out = price - value;
    } else if (type == 2) {
        // integer product, then an exact halving rule: nearest cent, halves away from zero
        const qint64 product = price * (100 - value);
        const qint64 q = product / 100;
        const qint64 r = product % 100;
        out = q;
        if (r >= 50)
            ++out;
        else if (r <= -50)
            --out;
    } else {
        return price;
    }
    return out < 0 ? 0 : out;
}

QString Coupon::getDiscountDescription(const QString &symbol) const
{
    if (type == 1)
        return QStringLiteral("-") + symbol + QString::number(double(value) / 100.0, 'f', 2);
    if (type == 2) {
        const qint64 tenths = 100 - value; // d = tenths / 10
        if (tenths % 10 == 0)
            return QString::number(tenths / 10) + QStringLiteral("折");
        return QString::number(double(tenths) / 10.0, 'f', 1) + QStringLiteral("折");
    }
    return {};
}
