/*
 * Turns panel JSON into plan, billing option, plan detail and coupon records, writes plans and
 * options back, and works out coupon prices. Numbers pass through the lenient readers on Plan,
 * which the other records borrow, so a change there reaches them too. Plan and PlanDetail share
 * the price keys through PlanPrices and the option list through PlanBillingOption::listFromJson.
 * Strictness differs by record: a plan list fails as a whole on one bad entry, a bad billing
 * option is skipped, and a plan detail falls back to its empty form.
 */
#include "models/plan.h"

#include "models/panel_json.h"

#include <cmath>
#include <stdexcept>

namespace {

// Gives none for null, for a discarded parse and for text that isn't wholly a number. Text is
// trimmed first, so " 12.5 " reads as 12.5 while "12.5%" gives none.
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

// Rounds to two decimals with halves away from zero: 11.1111 becomes 11.11.
double twoPlaces(double v) { return std::round(v * 100.0) / 100.0; }

} // namespace

// The plan readers take true and false as 1 and 0.
std::optional<qint64> Plan::_safeIntFromJson(const Json &value) { return paneljson::lenientInt(value, {.readBooleans = true}); }

std::optional<qint64> Plan::_safeCentsFromJson(const Json &value)
{
    return paneljson::lenientInt(value, {.roundFraction = true, .readBooleans = true});
}

// Numbers are not squeezed to 0 and 1: a 2 stays 2, and toJson later writes it as true. Text and
// null give 0, even the text "1".
qint64 Plan::_boolToInt(const Json &value)
{
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    if (value.is_number())
        return _safeIntFromJson(value).value_or(0);
    return 0;
}

// Assigns every price, so a price already held is replaced by none when its key can't be read.
void PlanPrices::readPrices(const Json &j)
{
    monthPrice = Plan::_safeCentsFromJson(json::at(j, "month_price"));
    quarterPrice = Plan::_safeCentsFromJson(json::at(j, "quarter_price"));
    halfYearPrice = Plan::_safeCentsFromJson(json::at(j, "half_year_price"));
    yearPrice = Plan::_safeCentsFromJson(json::at(j, "year_price"));
    twoYearPrice = Plan::_safeCentsFromJson(json::at(j, "two_year_price"));
    threeYearPrice = Plan::_safeCentsFromJson(json::at(j, "three_year_price"));
    onetimePrice = Plan::_safeCentsFromJson(json::at(j, "onetime_price"));
    resetPrice = Plan::_safeCentsFromJson(json::at(j, "reset_price"));
}

// Sets the keys without testing for a value, so an absent price still gets its key in the output.
void PlanPrices::writePrices(Json &j) const
{
    j["month_price"] = monthPrice;
    j["quarter_price"] = quarterPrice;
    j["half_year_price"] = halfYearPrice;
    j["year_price"] = yearPrice;
    j["two_year_price"] = twoYearPrice;
    j["three_year_price"] = threeYearPrice;
    j["onetime_price"] = onetimePrice;
    j["reset_price"] = resetPrice;
}

Plan Plan::fromJson(const Json &j)
{
    Plan p;
    p.id = _safeIntFromJsonRequired(json::at(j, "id"));
    p.groupId = _safeIntFromJsonRequired(json::at(j, "group_id"));
    p.transferEnable = _safeIntFromJson(json::at(j, "transfer_enable"));
    p.deviceLimit = _safeIntFromJson(json::at(j, "device_limit"));
    const Json &name = json::at(j, "name");
    // Name is the one key a plan can't do without; unreadable ids and times fall back to 0 instead
    // of throwing.
    if (!name.is_string())
        throw std::invalid_argument("plan: name must be a text");
    p.name = QString::fromStdString(name.get<std::string>());
    p.speedLimit = _safeIntFromJson(json::at(j, "speed_limit"));
    p.show = _boolToInt(json::at(j, "show"));
    p.sort = _safeIntFromJson(json::at(j, "sort"));
    p.renew = _boolToInt(json::at(j, "renew"));
    const Json &content = json::at(j, "content");
    if (!content.is_null() && !content.is_string())
        throw std::invalid_argument("plan: content must be a text or null");
    if (content.is_string())
        p.content = QString::fromStdString(content.get<std::string>());
    p.readPrices(j);
    p.resetTrafficMethod = _safeIntFromJson(json::at(j, "reset_traffic_method"));
    p.capacityLimit = _safeIntFromJson(json::at(j, "capacity_limit"));
    p.createdAt = _safeIntFromJsonRequired(json::at(j, "created_at"));
    p.updatedAt = _safeIntFromJsonRequired(json::at(j, "updated_at"));
    p.unitTime = paneljson::optionalText(json::at(j, "unit_time"));
    // Stays absent when no option has a price above 0, so a present list holds at least one
    // purchasable option.
    p.billingOptions = PlanBillingOption::listFromJson(json::at(j, "billing_options"));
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
    // Written as a boolean, so a stored 2 comes back as 1 after a round trip; renew behaves the
    // same way.
    j["show"] = show != 0;
    j["sort"] = sort;
    j["renew"] = renew != 0;
    j["content"] = content;
    writePrices(j);
    j["reset_traffic_method"] = resetTrafficMethod;
    j["capacity_limit"] = capacityLimit;
    j["created_at"] = createdAt;
    j["updated_at"] = updatedAt;
    // Unlike the optional fields above, unit_time and billing_options are left out altogether when
    // absent, so a plan without them gains no extra keys.
    if (unitTime)
        j["unit_time"] = *unitTime;
    if (billingOptions) {
        Json options = Json::array();
        for (const auto &o : *billingOptions)
            options.push_back(o.toJson());
        j["billing_options"] = options;
    }
    return j;
}

PlanResponse PlanResponse::fromJson(const Json &j)
{
    const Json &data = json::at(j, "data");
    if (!data.is_array())
        throw std::invalid_argument("plan list: data must be a list");
    PlanResponse out;
    // No entry is skipped: a non-object, or an exception from Plan::fromJson, abandons the whole
    // list and the caller gets no partial result.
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
    // Each pointer is dereferenced, so the list must hold no null plan; fromJson never adds one.
    for (const PlanPtr &p : data)
        list.push_back(p->toJson());
    return Json{{"data", list}};
}

// Quantity has to be read first because months and type fall back on it: a quantity of 3 with
// neither key gives 3 months and the type "ppanel_q_3".
PlanBillingOption PlanBillingOption::fromJson(const Json &j)
{
    PlanBillingOption o;
    o.quantity = Plan::_safeIntFromJson(json::at(j, "quantity")).value_or(1);
    o.unitTime = paneljson::optionalText(json::at(j, "unit_time")).value_or(QStringLiteral("Month"));
    o.price = Plan::_safeCentsFromJson(json::at(j, "price")).value_or(0);
    o.listPrice = Plan::_safeCentsFromJson(json::at(j, "list_price"));
    o.months = Plan::_safeIntFromJson(json::at(j, "months")).value_or(o.quantity);
    o.type = paneljson::optionalText(json::at(j, "type")).value_or(QStringLiteral("ppanel_q_") + QString::number(o.quantity));
    o.tierDiscountOffPercent = readDecimal(json::at(j, "tier_discount_off_percent"));
    // Derives the discount only when none was sent; a sent 0 counts as present and is kept. A list
    // price above 0 avoids dividing by zero, and a lower price keeps the result positive. With a
    // list price of 900 and a price of 800, 100 / 900 * 100 is stored as 11.11.
    if (!o.tierDiscountOffPercent && o.listPrice && *o.listPrice > 0 && o.price < *o.listPrice)
        o.tierDiscountOffPercent = twoPlaces(double(*o.listPrice - o.price) / double(*o.listPrice) * 100.0);
    return o;
}

Json PlanBillingOption::toJson() const
{
    Json j = Json::object();
    j["quantity"] = quantity;
    j["unit_time"] = unitTime;
    j["price"] = price;
    if (listPrice)
        j["list_price"] = *listPrice;
    j["months"] = months;
    j["type"] = type;
    if (tierDiscountOffPercent)
        j["tier_discount_off_percent"] = *tierDiscountOffPercent;
    return j;
}

std::optional<QList<PlanBillingOption>> PlanBillingOption::listFromJson(const Json &options)
{
    if (!options.is_array())
        return std::nullopt;
    QList<PlanBillingOption> list;
    // Entries that aren't objects and options priced at 0 or less are passed over, so prices of 0
    // and 500 leave a list of one.
    for (const Json &e : options) {
        if (!e.is_object())
            continue;
        PlanBillingOption o = PlanBillingOption::fromJson(e);
        if (o.price > 0)
            list.push_back(std::move(o));
    }
    // An empty list is reported as none, which lets callers test presence alone.
    if (list.isEmpty())
        return std::nullopt;
    return list;
}

PlanDetail PlanDetail::fromJson(const Json &j)
{
    // The record is built inside the try block, so an exception halfway discards the fields read
    // so far and the caller gets either a full detail or a default one.
    try {
        if (!j.is_object())
            return {};
        PlanDetail d;
        d.id = Plan::_safeIntFromJsonRequired(json::at(j, "id"));
        d.transferEnable = Plan::_safeIntFromJsonRequired(json::at(j, "transfer_enable"));
        d.deviceLimit = Plan::_safeIntFromJson(json::at(j, "device_limit"));
        d.name = paneljson::optionalText(json::at(j, "name")).value_or(QString());
        d.speedLimit = Plan::_safeIntFromJson(json::at(j, "speed_limit"));
        d.show = Plan::_safeIntFromJsonRequired(json::at(j, "show"));
        d.content = paneljson::optionalText(json::at(j, "content"));
        d.readPrices(j);
        // Kept as text here, whereas Plan reads the same key as an integer.
        d.resetTrafficMethod = paneljson::optionalText(json::at(j, "reset_traffic_method"));
        d.capacityLimit = Plan::_safeIntFromJson(json::at(j, "capacity_limit"));
        d.unitPrice = Plan::_safeCentsFromJson(json::at(j, "unit_price"));
        d.unitTime = paneljson::optionalText(json::at(j, "unit_time"));
        d.billingOptions = PlanBillingOption::listFromJson(json::at(j, "billing_options"));
        return d;
    } catch (...) {
        return {};
    }
}

Coupon Coupon::fromJson(const Json &j)
{
    // Checked before anything else is read, and only for its shape: the ids are not kept in the
    // record.
    const Json &limits = json::at(j, "limit_plan_ids");
    if (!limits.is_null() && !limits.is_array())
        throw std::invalid_argument("coupon: limit_plan_ids must be a list");
    Coupon c;
    c.code = paneljson::optionalText(json::at(j, "code")).value_or(QString());
    c.name = paneljson::optionalText(json::at(j, "name")).value_or(QString());
    c.type = Plan::_safeIntFromJson(json::at(j, "type")).value_or(0);
    c.value = Plan::_safeIntFromJson(json::at(j, "value")).value_or(0);
    return c;
}

// Type 1 subtracts cents: 1000 less 300 is 700. Type 2 keeps the remaining percentage: 1990 at 15
// percent off is 1990 * 85 = 169150, quotient 1691 and remainder 50, which rounds up to 1692.
qint64 Coupon::calculateDiscountedPrice(qint64 price) const
{
    qint64 out;
    if (type == 1) {
        out = price - value;
    } else if (type == 2) {
        // integer product, then an exact halving rule: nearest cent, halves away from zero
        const qint64 product = price * (100 - value);
        const qint64 q = product / 100;
        // In C++ the remainder takes the sign of the product, so a percentage above 100 makes it
        // negative and the rounding needs its own branch for that side.
        const qint64 r = product % 100;
        out = q;
        if (r >= 50)
            ++out;
        else if (r <= -50)
            --out;
    } else {
        // An unknown type leaves the price untouched and also bypasses the floor at 0 below.
        return price;
    }
    // An amount off larger than the price gives 0, never a negative price.
    return out < 0 ? 0 : out;
}

// An amount is shown in whole currency units, so 500 cents with "¥" reads "-¥5.00". An unknown
// type gives an empty text.
QString Coupon::getDiscountDescription(const QString &symbol) const
{
    if (type == 1)
        return QStringLiteral("-") + symbol + QString::number(double(value) / 100.0, 'f', 2);
    if (type == 2) {
        // The 折 form states what is still to be paid, in tenths of the price, not what is taken
        // off: 20 percent off gives 80 and "8折", 15 percent off gives 85 and "8.5折". Whole tenths
        // are printed without a decimal.
        const qint64 tenths = 100 - value; // d = tenths / 10
        if (tenths % 10 == 0)
            return QString::number(tenths / 10) + QStringLiteral("折");
        return QString::number(double(tenths) / 10.0, 'f', 1) + QStringLiteral("折");
    }
    return {};
}
