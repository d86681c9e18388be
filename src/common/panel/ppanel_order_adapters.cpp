/*
 * Turns one panel dialect's plan, order, checkout and payment-method JSON into the field names and
 * value conventions that the other dialect's records read. A plan row is priced twice from the
 * same discount tiers: as billing options in its own units and, when those units are months, as
 * fixed month periods. Both ways go through tierPayPercentFor and tierPrice, so they agree. An
 * order row reuses the plan conversion for the plan nested in it. No state is kept between calls;
 * an unreadable value becomes null, zero, an empty text or an omitted key, depending on the field.
 */
#include "common/panel/ppanel_order_adapters.h"

#include "common/panel/payment_handling_fee.h"
#include "common/panel/ppanel_adapters.h"
#include "common/panel/ppanel_http.h"
#include "foundation/errors.h"
#include "models/panel_json.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace PpanelAdapters {

namespace {

// Money of the second dialect: a fractional number of cents is rounded.
std::optional<qint64> cents(const Json &v)
{
    if (v.is_number_float()) {
        // 1999.6 becomes 2000. The limit sits just below the largest qint64, because casting a
        // double outside that range is undefined in C++.
        const double d = v.get<double>();
        if (!std::isfinite(d) || std::abs(d) > 9.2e18)
            return std::nullopt;
        return qint64(std::round(d));
    }
    return ni(v);
}

std::optional<double> decimalOf(const Json &v)
{
    // Percents may arrive as a number or as text such as " 85.5 ". Text that parses to infinity or
    // NaN is refused here, so it can't win a comparison between tiers.
    if (v.is_null() || v.is_discarded())
        return std::nullopt;
    if (v.is_number())
        return v.get<double>();
    bool ok = false;
    const double d = paneljson::textForm(v).trimmed().toDouble(&ok);
    return ok && std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
}

// Keeps "not given" apart from 0: the reader sees a JSON null where the row had no readable
// number.
Json orNull(const std::optional<qint64> &v) { return v ? Json(*v) : Json(nullptr); }

// Either key: the second when the first is absent or null.
const Json &either(const Json &row, const char *first, const char *second)
{
    // A first key holding 0 or an empty text still wins; just absent or null moves on to the
    // second. The result is a reference, so the row must outlive it.
    const Json &a = json::at(row, first);
    return a.is_null() ? json::at(row, second) : a;
}

std::optional<QString> unitTimeOf(const Json &row)
{
    // None means the row names no unit, which callers read as "Month". An empty text is passed on
    // as it is and counts as one month per unit.
    const Json &u = either(row, "unit_time", "unitTime");
    if (u.is_null())
        return std::nullopt;
    return paneljson::textForm(u);
}

// The pay percent the server applies to `units` billing units: the lowest
// among the tiers whose quantity is at or below the units bought.
std::optional<double> tierPayPercentFor(const Json &tiers, qint64 units)
{
    // The tiers need not be sorted, since each one is looked at. With 3 units at 90 and 12 units
    // at 80, buying 6 gives 90 and buying 12 gives 80; buying 2 matches no tier and gives none. A
    // smaller tier with a lower percent beats a larger one.
    std::optional<double> best;
    for (const Json &tier : tiers) {
        const auto q = ni(json::at(tier, "quantity"));
        if (!q || *q < 1 || *q > units)
            continue;
        // A tier with a missing, zero or negative percent is passed over, so it can't make a plan
        // free.
        const auto d = decimalOf(json::at(tier, "discount"));
        if (d && *d > 0 && (!best || *d < *best))
            best = *d;
    }
    return best;
}

// base × percent / 100 as the server charges it: truncated to whole cents
// (worked out on the exact decimal of the percent).
qint64 tierPrice(qint64 base, std::optional<double> payPercent)
{
    // Written as a negated comparison so that NaN also ends up at the full price.
    if (!payPercent || !(*payPercent > 0))
        return base;
    // Truncation makes binary rounding visible: 0.29 * 100 in doubles is 28.999..., which would
    // lose a cent. With the exact decimal, 999 cents at 85 percent is 849.15 and gives 849. If
    // either step has no result, the full base is charged.
    const auto percent = exactDecimalOfDouble(*payPercent);
    if (!percent)
        return base;
    return percentOfCents(base, *percent, CentRounding::towardZero).value_or(base);
}

} // namespace

qint64 monthsPerBillingUnit(const std::optional<QString> &unitTime)
{
    // Units are matched as parts of the lowercased text, so "Years" and "year" are the same. The 0
    // for a week must be tested before dividing or multiplying by the result, as the callers here
    // do.
    const QString t = unitTime.value_or(QStringLiteral("Month")).trimmed().toLower();
    if (t.contains(QLatin1String("year")))
        return 12;
    if (t.contains(QLatin1String("quarter")) || t.contains(QLatin1String("season")))
        return 3;
    if (t.contains(QLatin1String("month")))
        return 1;
    if (t.contains(QLatin1String("week")))
        return 0;
    return 1;
}

bool unitCountsInMonths(const std::optional<QString> &unitTime)
{
    // Needed beside monthsPerBillingUnit, which answers 1 for a day or an hour as well: by that
    // number alone a daily price would be shown as a monthly one.
    const QString t = unitTime.value_or(QString()).trimmed().toLower();
    return t.isEmpty() || t.contains(QLatin1String("year")) || t.contains(QLatin1String("quarter")) || t.contains(QLatin1String("season"))
           || t.contains(QLatin1String("month"));
}

std::optional<qint64> periodTypeToQuantity(const QString &text)
{
    // None for an unknown key matters to the order calls, which then fail before sending anything.
    if (const auto q = ppanelPeriodTypeToQuantity(text))
        return q;
    static const std::pair<const char *, qint64> legacy[] = {{"month_price", 1},    {"quarter_price", 3},   {"half_year_price", 6},
                                                              {"year_price", 12},    {"two_year_price", 24}, {"three_year_price", 36}};
    for (const auto &[key, months] : legacy)
        if (text == QLatin1String(key))
            return months;
    return std::nullopt;
}

Json _normalizeDiscountTiers(const Json &value)
{
    // A lone tier object becomes a list of one, and null or text becomes an empty list, which
    // means full price. Callers can then loop without checking the shape of each entry.
    Json out = Json::array();
    if (value.is_object())
        out.push_back(value);
    else if (value.is_array())
        for (const Json &e : value)
            if (e.is_object())
                out.push_back(e);
    return out;
}

std::optional<double> _subscribeDiscountMultiplier(const Json &value)
{
    // A pay percent of 85 gives 0.85; zero, negative and unreadable values give none instead of a
    // multiplier that would wipe out the price.
    const auto d = decimalOf(value);
    return d && *d > 0 ? std::optional<double>(*d / 100.0) : std::nullopt;
}

std::optional<qint64> _subscribePriceForMonths(qint64 unitPrice, const Json &discount, qint64 months, const std::optional<QString> &unitTime)
{
    if (months < 1)
        return std::nullopt;
    // Tested before the division into units, so a plan without a price answers 0 even for months
    // that its unit can't make up.
    if (unitPrice < 1)
        return 0;
    // Tiers are matched on billing units, not on months. At 1000 cents a quarter, 6 months are 2
    // units: a tier of 2 at 90 percent applies and gives 1800, while a tier of 6 does not. For a
    // yearly unit, 6 months leave a remainder and give none.
    const qint64 per = monthsPerBillingUnit(unitTime);
    qint64 units = months;
    if (per > 0) {
        if (months % per != 0)
            return std::nullopt; // a fraction of a unit is not for sale
        units = months / per;
    }
    return tierPrice(unitPrice * units, tierPayPercentFor(_normalizeDiscountTiers(discount), units));
}

Json subscribeBillingOptionsFromRow(const Json &row)
{
    // An empty list stands for a row without a usable price; subscribeRowToLegacyPlanJson then
    // leaves out "billing_options" altogether.
    Json options = Json::array();
    const qint64 unitPrice = cents(json::at(row, "unit_price")).value_or(0);
    if (unitPrice < 1)
        return options;
    const std::optional<QString> unit = unitTimeOf(row);
    const QString unitText = unit.value_or(QStringLiteral("Month"));
    const qint64 per = monthsPerBillingUnit(unitText);
    auto add = [&](qint64 quantity, qint64 price, std::optional<qint64> listPrice, std::optional<double> payPercent) {
        // The percent off comes from the tier's pay percent if that yields one, otherwise from
        // comparing the two prices. Without a list price there is nothing to compare, so the key
        // may stay absent.
        auto off = tierDiscountOffPercentFromPayPercent(payPercent);
        if (!off && listPrice && price < *listPrice)
            off = tierDiscountOffPercentFromPrices(*listPrice, price);
        Json o = Json::object();
        o["quantity"] = quantity;
        o["unit_time"] = unitText;
        o["price"] = price;
        if (listPrice)
            o["list_price"] = *listPrice;
        if (payPercent)
            o["discount_percent"] = *payPercent;
        if (off)
            o["tier_discount_off_percent"] = *off;
        // A weekly unit covers 0 months, so its "months" holds the bare quantity: 4 weeks give 4.
        // For a quarterly unit a quantity of 2 gives 6.
        o["months"] = per >= 1 ? quantity * per : quantity;
        o["type"] = ppanelQuantityToPeriodType(quantity);
        options.push_back(std::move(o));
    };
    // One single unit at full price is offered without any tier, except for plans sold by the
    // minute, where a quantity of 1 must come from a tier. The flag keeps a tier of 1 from adding
    // a second such option.
    bool haveOne = false;
    if (!unitText.toLower().contains(QLatin1String("minute"))) {
        add(1, unitPrice, std::nullopt, std::nullopt);
        haveOne = true;
    }
    const Json tiers = _normalizeDiscountTiers(json::at(row, "discount"));
    for (const Json &tier : tiers) {
        const auto q = ni(json::at(tier, "quantity"));
        if (!q || *q < 1 || (*q == 1 && haveOne))
            continue;
        // a tier's own percent, or a lower one of a smaller tier: what the server charges
        auto payPercent = tierPayPercentFor(tiers, *q);
        // Reached when no tier up to this quantity has a positive percent, so the tier's own value
        // is missing, zero or negative and tierPrice keeps the full price.
        if (!payPercent)
            payPercent = decimalOf(json::at(tier, "discount"));
        // At 1000 cents a unit, a tier of 3 at 90 percent has a list price of 3000 and a price of
        // 2700. At 100 percent or more no list price is set, as there is no reduction to show.
        const qint64 listBase = unitPrice * *q;
        const std::optional<qint64> listPrice = payPercent && *payPercent < 100 ? std::optional<qint64>(listBase) : std::nullopt;
        add(*q, tierPrice(listBase, payPercent), listPrice, payPercent);
        if (*q == 1)
            haveOne = true;
    }
    // Tiers come in the server's order, so the options are sorted by quantity; stable sorting
    // keeps equal quantities in the order of the row.
    std::stable_sort(options.begin(), options.end(),
                     [](const Json &a, const Json &b) { return ni(json::at(a, "quantity")).value_or(0) < ni(json::at(b, "quantity")).value_or(0); });
    return options;
}

Json subscribeRowToLegacyPlanJson(const Json &row)
{
    const qint64 unitPrice = cents(json::at(row, "unit_price")).value_or(0);
    const std::optional<QString> unit = unitTimeOf(row);
    const Json &discount = json::at(row, "discount");
    Json p = Json::object();
    // Missing fields follow two conventions here: ids, sort and times become 0, while traffic,
    // device and speed limits become null, so an unknown limit is not mistaken for a limit of 0.
    p["id"] = ni(json::at(row, "id")).value_or(0);
    p["group_id"] = ni(json::at(row, "node_group_id")).value_or(0);
    if (unitPrice > 0)
        p["unit_price"] = unitPrice;
    if (unit && !unit->isEmpty())
        p["unit_time"] = *unit;
    const Json options = subscribeBillingOptionsFromRow(row);
    if (!options.empty())
        p["billing_options"] = options;
    p["transfer_enable"] = orNull(ni(json::at(row, "traffic")));
    p["device_limit"] = orNull(ni(json::at(row, "device_limit")));
    p["name"] = paneljson::optionalText(json::at(row, "name")).value_or(QString());
    p["speed_limit"] = orNull(ni(json::at(row, "speed_limit")));
    p["show"] = truthy(json::at(row, "show"));
    p["sort"] = ni(json::at(row, "sort")).value_or(0);
    // The two flags have different sources: "show" decides whether the catalogue lists the plan,
    // and "renew" follows the row's "sell".
    p["renew"] = truthy(json::at(row, "sell"));
    const auto content = paneljson::optionalText(json::at(row, "description"));
    p["content"] = content ? Json(*content) : Json(nullptr);
    static const std::pair<const char *, qint64> periods[] = {{"month_price", 1},  {"quarter_price", 3},   {"half_year_price", 6},
                                                               {"year_price", 12}, {"two_year_price", 24}, {"three_year_price", 36}};
    // A plan sold by the day, hour, minute, week or without a time limit has
    // no monthly prices: its own quantities ("billing_options") are offered.
    const bool byMonths = unitCountsInMonths(unit);
    // At 1000 cents a month with a tier of 12 at 80 percent, "year_price" is 9600 and
    // "month_price" stays 1000. Each key is written even when null, as for the month and quarter
    // prices of a yearly plan.
    for (const auto &[key, months] : periods)
        p[key] = byMonths ? orNull(_subscribePriceForMonths(unitPrice, discount, months, unit)) : Json(nullptr);
    p["onetime_price"] = nullptr;
    const auto replacement = cents(json::at(row, "replacement"));
    p["reset_price"] = replacement && *replacement >= 1 ? Json(*replacement) : Json(nullptr);
    p["reset_traffic_method"] = nullptr;
    const auto inventory = ni(json::at(row, "inventory"));
    // A negative inventory becomes null, while 0 is kept as a real capacity of none.
    p["capacity_limit"] = inventory && *inventory >= 0 ? Json(*inventory) : Json(nullptr);
    p["created_at"] = ni(json::at(row, "created_at")).value_or(0);
    p["updated_at"] = ni(json::at(row, "updated_at")).value_or(0);
    return p;
}

Json subscribeCatalogToLegacyPlans(const Json &rows)
{
    Json out = Json::array();
    // Anything but an array gives an empty catalogue. Hidden rows are dropped before conversion,
    // and the sort runs on the converted "sort", where a missing value already counts as 0.
    if (!rows.is_array())
        return out;
    for (const Json &r : rows)
        if (r.is_object() && truthy(json::at(r, "show")))
            out.push_back(subscribeRowToLegacyPlanJson(r));
    std::stable_sort(out.begin(), out.end(), [](const Json &a, const Json &b) { return ni(json::at(a, "sort")).value_or(0) < ni(json::at(b, "sort")).value_or(0); });
    return out;
}

std::optional<Json> findSubscribeRowById(const Json &rows, qint64 id)
{
    if (!rows.is_array())
        return std::nullopt;
    // Does not look at "show", so a plan left out of the catalogue can still be found by its id. A
    // row whose id can't be read matches nothing.
    for (const Json &r : rows)
        if (r.is_object() && ni(json::at(r, "id")) == id)
            return std::optional<Json>(std::in_place, r);
    return std::nullopt;
}

QString orderTypeToPeriod(const Json &type, const Json &quantity)
{
    const auto t = ni(type);
    const auto q = ni(quantity);
    const bool hasQ = q && *q >= 1;
    const QString perQ = hasQ ? ppanelQuantityToPeriodType(*q) : QString();
    // A missing type becomes -1 and takes the default branch. For types 1 and 2 a quantity of at
    // least 1 decides the period and the fixed names are the fallback; types 3 and 4 ignore the
    // quantity.
    switch (t.value_or(-1)) {
    case 1: return hasQ ? perQ : QStringLiteral("ppanel_new");
    case 2: return hasQ ? perQ : QStringLiteral("ppanel_renew");
    case 3: return QStringLiteral("reset_price");
    case 4: return QStringLiteral("ppanel_recharge");
    default: return hasQ ? perQ : QString();
    }
}

Json _planJsonFromOrderRow(const Json &row)
{
    const Json &sub = json::at(row, "subscribe");
    if (sub.is_object())
        return subscribeRowToLegacyPlanJson(sub);
    // Without a nested plan, the order still gets a plan object to read. The id is the one value
    // taken from the row; the rest are fixed fillers, so the empty name is to be replaced when
    // shown.
    return Json{{"id", ni(either(row, "subscribe_id", "plan_id")).value_or(0)},
                {"group_id", 0},
                {"transfer_enable", 0},
                {"name", ""},
                {"show", 1},
                {"renew", 1},
                {"created_at", 0},
                {"updated_at", 0}};
}

Json orderRowToLegacyOrderJson(const Json &row)
{
    auto trimmedText = [&](const char *k) { return paneljson::optionalText(json::at(row, k)).value_or(QString()).trimmed(); };
    const Json &payment = json::at(row, "payment");
    Json o = Json::object();
    o["id"] = orNull(ni(json::at(row, "id")));
    o["invite_user_id"] = orNull(ni(json::at(row, "invite_user_id")));
    o["user_id"] = orNull(ni(json::at(row, "user_id")));
    o["plan_id"] = ni(either(row, "subscribe_id", "plan_id")).value_or(0);
    o["coupon_id"] = orNull(ni(json::at(row, "coupon_id")));
    // The id inside the nested payment object wins; the flat "payment_id" serves when that object
    // or its id is missing.
    auto paymentId = payment.is_object() ? ni(json::at(payment, "id")) : std::nullopt;
    if (!paymentId)
        paymentId = ni(json::at(row, "payment_id"));
    o["payment_id"] = orNull(paymentId);
    o["type"] = ni(json::at(row, "type")).value_or(0);
    o["period"] = orderTypeToPeriod(json::at(row, "type"), json::at(row, "quantity"));
    const QString tradeNo = json::at(row, "trade_no").is_null() ? QString() : trimmedText("trade_no");
    const QString orderNo = json::at(row, "order_no").is_null() ? QString() : trimmedText("order_no");
    // "order_no" is the order's number (what the list shows and the detail
    // looks up); "trade_no" holds the payment gateway's id of a paid order
    o["trade_no"] = !orderNo.isEmpty() ? orderNo : tradeNo;
    o["callback_no"] = !tradeNo.isEmpty() ? Json(tradeNo) : Json(nullptr);
    o["total_amount"] = cents(either(row, "amount", "total_amount")).value_or(0);
    o["handling_amount"] = orNull(cents(either(row, "fee_amount", "handling_amount")));
    // The fallback depends on a missing value, not on 0: a "coupon_discount" of 0 stays and hides
    // "discount_amount".
    auto discount = cents(json::at(row, "coupon_discount"));
    if (!discount)
        discount = cents(json::at(row, "discount_amount"));
    o["discount_amount"] = orNull(discount);
    // Server states 3 and 4 both become 2, so they can't be told apart afterwards. Missing and
    // unlisted states become 0.
    int status = 0;
    switch (ni(json::at(row, "status")).value_or(0)) {
    case 2: status = 1; break;
    case 3:
    case 4: status = 2; break;
    case 5: status = 3; break;
    default: status = 0;
    }
    o["status"] = status;
    o["commission_status"] = ni(json::at(row, "commission_status")).value_or(0);
    o["commission_balance"] = cents(either(row, "commission", "commission_balance")).value_or(0);
    o["paid_at"] = orNull(ni(json::at(row, "paid_at")));
    o["created_at"] = ni(json::at(row, "created_at")).value_or(0);
    o["updated_at"] = ni(json::at(row, "updated_at")).value_or(0);
    o["plan"] = _planJsonFromOrderRow(row);
    std::optional<QString> method;
    if (payment.is_object())
        method = paneljson::optionalText(either(payment, "name", "platform"));
    if (!method)
        method = paneljson::optionalText(json::at(row, "method"));
    o["payment_method"] = method ? Json(*method) : Json(nullptr);
    const auto url = paneljson::optionalText(json::at(row, "checkout_url"));
    o["payment_url"] = url ? Json(*url) : Json(nullptr);
    return o;
}

std::optional<qint64> resolvePurchaseQuantity(const QString &period, std::optional<qint64> quantity)
{
    // An explicit quantity beats the period: "quarter_price" with 5 gives 5, but with 0 or none it
    // gives 3.
    if (quantity && *quantity >= 1)
        return quantity;
    return periodTypeToQuantity(period);
}

int _checkoutTypeToInt(const Json &type, const QString &target)
{
    // The result is 0 for a code to scan and 1 for a link to open. A whole number other than 0
    // counts as a link; known words come next.
    if (type.is_number_integer())
        return type.get<qint64>() == 0 ? 0 : 1;
    const QString t = type.is_null() ? QString() : paneljson::textForm(type).trimmed().toLower();
    for (const char *qr : {"0", "qrcode", "qr", "qr_code", "native"})
        if (t == QLatin1String(qr))
            return 0;
    for (const char *link : {"link", "url", "redirect", "stripe"})
        if (t == QLatin1String(link))
            return 1;
    // The type said nothing usable, so the target decides: a web address opens as a link unless it
    // contains "qr", and other text is taken as the content of a code.
    if (target.startsWith(QLatin1String("http")))
        return target.contains(QLatin1String("qr")) ? 0 : 1;
    return 0;
}

bool checkoutDataMeansPaid(const QString &data)
{
    const QString t = data.trimmed().toLower();
    return t == QLatin1String("true") || t == QLatin1String("1") || t == QLatin1String("success");
}

std::optional<std::pair<QString, int>> checkoutResultFromEnvelope(const Json &body)
{
    if (!body.is_object())
        return std::nullopt;
    // A refusal with a text leaves as an exception, so callers that must carry on have to catch
    // it. A refusal without one gives none, the same as an answer with nothing to pay with.
    if (!isOkEnvelope(body)) {
        if (const auto m = failureMessage(body); m && !m->isEmpty())
            throw PpanelRefusal(*m, ni(json::at(body, "code")));
        return std::nullopt;
    }
    const Json &data = json::at(body, "data");
    // The type may stand beside "data" or inside it; the outer one wins. It is checked for
    // "balance" before any target is sought, since such an answer need not carry one.
    Json type = json::at(body, "type");
    if (type.is_null() && data.is_object())
        type = json::at(data, "type");
    if (!type.is_null() && paneljson::textForm(type).trimmed().toLower() == QLatin1String("balance"))
        return std::pair<QString, int>(QStringLiteral("success"), 1);
    std::optional<QString> target;
    if (data.is_object()) {
        // The first key that is not null ends the search, even if its text is empty; an empty
        // result still lets the "stripe" object supply the link.
        for (const char *k : {"checkout_url", "check_url", "url", "qrcode", "qr_code"})
            if (const Json &v = json::at(data, k); !v.is_null()) {
                target = paneljson::textForm(v);
                break;
            }
        if ((!target || target->isEmpty()) && json::at(data, "stripe").is_object())
            target = paneljson::optionalText(either(json::at(data, "stripe"), "url", "checkout_url"));
    } else if (!data.is_null()) {
        target = paneljson::textForm(data);
    }
    if (!target || target->isEmpty() || *target == QLatin1String("null"))
        return std::nullopt;
    // Comes before the type is looked at: data of "true" gives kind 1 even when the type says
    // "qrcode".
    if (checkoutDataMeansPaid(*target))
        return std::pair<QString, int>(*target, 1);
    return std::pair<QString, int>(*target, _checkoutTypeToInt(type, *target));
}

Json _normalizePpanelPaymentMethodRow(const Json &row)
{
    // Works on a copy and fills gaps, so values already under the expected keys win. The row must
    // be an object, because keys are written and erased; fetchPaymentMethods filters for that.
    Json r = row;
    const auto platform = paneljson::optionalText(json::at(row, "platform"));
    const auto payment = paneljson::optionalText(json::at(row, "payment"));
    if (platform && !platform->isEmpty() && (!payment || payment->isEmpty()))
        r["payment"] = *platform;
    // A blank icon is removed so that it reads as no icon instead of an empty address.
    if (const Json &icon = json::at(row, "icon"); icon.is_string() && QString::fromStdString(icon.get<std::string>()).trimmed().isEmpty())
        r.erase("icon");
    if (json::at(row, "handling_fee_percent").is_null() && !json::at(row, "fee_percent").is_null())
        r["handling_fee_percent"] = paneljson::textForm(json::at(row, "fee_percent"));
    if (json::at(row, "handling_fee_fixed").is_null() && !json::at(row, "fee_amount").is_null())
        r["handling_fee_fixed"] = paneljson::textForm(json::at(row, "fee_amount"));
    // "fee_mode" says which fees are charged (0 none, 1 percent, 2 fixed, 3
    // both); a value left in the other field is not charged
    if (const auto mode = ni(json::at(row, "fee_mode"))) {
        if (*mode != 1 && *mode != 3)
            r.erase("handling_fee_percent");
        if (*mode != 2 && *mode != 3)
            r.erase("handling_fee_fixed");
    }
    return r;
}

} // namespace PpanelAdapters

PpanelOrderPre PpanelOrderPre::fromData(const Json &data)
{
    using PpanelAdapters::ni;
    PpanelOrderPre p;
    // A fraction is rounded, so 12.6 gives 13, and a missing or unreadable amount counts as 0.
    auto money = [&](const char *k) -> qint64 {
        const Json &v = json::at(data, k);
        if (v.is_number_float() && std::isfinite(v.get<double>()))
            return qint64(std::round(v.get<double>()));
        return ni(v).value_or(0);
    };
    p.price = money("price");
    p.amount = money("amount");
    p.discount = money("discount");
    p.couponDiscount = money("coupon_discount");
    p.feeAmount = money("fee_amount");
    return p;
}

std::optional<PpanelOrderPre> PpanelOrderPre::fromEnvelope(const Json &body)
{
    // None tells previewOrder to look for the server's message instead. Accepted data that is an
    // object but lacks the amounts still gives a preview, with zeros.
    if (!body.is_object() || !PpanelAdapters::isOkEnvelope(body))
        return std::nullopt;
    const Json &data = json::at(body, "data");
    if (!data.is_object())
        return std::nullopt;
    return fromData(data);
}
