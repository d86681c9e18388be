/*
 * Builds the JSON from which the simulated panel serves one day's run: two accounts, a
 * subscription with its profile, and the stores of two dialects. The same facts appear several
 * times under different keys and units, so they are computed once at the top of fixture() and
 * reused. Both dialects' data are filled in on every call; the dialect argument goes into the
 * "type" entry alone. Times count from one moment taken at program start, so repeated calls agree
 * with each other and with expirySeconds().
 */
#include "day_fixture.h"

#include <QDateTime>

namespace day {

namespace {

using panelsim::Json;

// Set during static initialisation, so expirySeconds() must not be called from another source
// file's static initialiser, where this may still be 0.
const qint64 kNow = QDateTime::currentSecsSinceEpoch();

std::string profileYaml(quint16 mixedPort)
{
    // Three nodes on the core's own proxy port, a group to choose among them.
    std::string yaml = "proxies:\n";
    // The names come out as "Day 01" to "Day 03" and have to match the list in the Proxy group
    // below. The fixed 0 suits single digits only: a tenth node would be "Day 010".
    for (int i = 1; i <= 3; ++i)
        yaml += "  - {name: \"Day 0" + std::to_string(i) + "\", type: http, server: 127.0.0.1, port: " + std::to_string(mixedPort) + "}\n";
    yaml += "proxy-groups:\n"
            "  - {name: Proxy, type: select, proxies: [\"Day 01\", \"Day 02\", \"Day 03\"]}\n"
            "rules:\n  - MATCH,Proxy\n";
    return yaml;
}

} // namespace

// Thirty days after the program start, in seconds: 30 * 86400 = 2592000 is added to kNow.
qint64 expirySeconds() { return kNow + 30 * 86400; }

Json fixture(const QString &dialect, const QString &base, quint16 mixedPort, const QString &email)
{
    const std::string b = base.toStdString();
    const std::string accountEmail = email.toStdString();
    const qint64 expires = expirySeconds();
    const qint64 upload = 4LL * 1024 * 1024 * 1024;
    // Upload is fixed at 4 GiB, 4294967296 bytes, and download is the rest, so the two add up to
    // kUsedBytes. That constant must not be below 4 GiB, or download turns negative.
    const qint64 download = kUsedBytes - upload;
    const Json plan = {{"id", 1}, {"name", kPlanName}};
    // The traffic and expiry given here return in subscribeRows and in the subscription-userinfo
    // header. There the keys are upload and download instead of u and d, and expire_time is in
    // milliseconds.
    Json subscribe = {{"plan_id", 1}, {"token", "day-subscription"}, {"expired_at", expires}, {"u", upload}, {"d", download},
                      {"transfer_enable", kTotalBytes}, {"email", accountEmail}, {"subscribe_url", b + "/sub/day"}, {"plan", plan}};
    // Units differ within one account: expired_at is in seconds, created_at in milliseconds. The
    // account was made thirty days before the start and runs out thirty days after it.
    Json user = {
        {"email", accountEmail},
        {"password", kPassword},
        {"token", "day-session"},
        {"info", {{"id", 1}, {"email", accountEmail}, {"plan_id", 1}, {"expired_at", expires}, {"transfer_enable", kTotalBytes},
                  {"balance", 100000}, {"commission_balance", 0}, {"created_at", (kNow - 30 * 86400) * 1000}}},
        {"subscribe", subscribe},
        {"subscribeRows", Json::array({{{"id", 1}, {"token", "day-subscription"}, {"traffic", kTotalBytes}, {"expire_time", expires * 1000},
                                        {"upload", upload}, {"download", download},
                                        {"subscribe", {{"id", 1}, {"name", kPlanName}, {"unit_price", 990}}}}})},
        {"stat", Json::array({0, 1, 0})},
    };
    // A new account: no plan, an empty subscription in both dialects.
    Json newcomer = {
        {"email", day::kNewcomerEmail},
        {"password", kPassword},
        {"token", "newcomer-session"},
        {"info", {{"id", 2}, {"email", day::kNewcomerEmail}, {"plan_id", nullptr}, {"balance", 0}, {"commission_balance", 0},
                  {"created_at", kNow * 1000}}},
        {"subscribe", Json::object()},
        {"subscribeRows", Json::array()},
        {"stat", Json::array({0, 0, 0})},
    };
    // Several entries have to agree. The subscribe_domain and subscribe_path make up the same
    // address as the account's subscribe_url, and plan_id 1 points to the plan with id 1. The two
    // stores offer the same plan at 990 and the same 15 percent coupon, but the first calls the
    // amount "value" with type 2 and the second "discount" with type 1. The allowance is written
    // as 200 in plans, as kTotalBytes elsewhere and as words in both descriptions, so a change has
    // to reach all of them.
    Json f = {
        {"users", Json::array({user, newcomer})},
        {"siteConfig", {{"subscribe", {{"subscribe_domain", b}, {"subscribe_path", "sub/day"}}}}},
        {"oss", {{"main", {{"form", "aes"}, {"config", {{"hosts", Json::array({b})}, {"type", dialect.toStdString()}, {"SubscribeUa", "Dravik"},
                                                        {"OnlineTicket", 1}}}}}}},
        {"subscriptions",
         {{"day",
           {{"body", profileYaml(mixedPort)},
            {"headers",
             {{"subscription-userinfo", "upload=" + std::to_string(upload) + "; download=" + std::to_string(download) +
                                            "; total=" + std::to_string(kTotalBytes) + "; expire=" + std::to_string(expires)},
              {"content-disposition", "attachment; filename=Day"}}}}}}},
        {"ip", {{"day", {{"ip", "203.0.113.7"}, {"country_code", "NL"}}}}},
        {"notices", Json::array()},
        // The store of the primary dialect: one plan, a percentage coupon,
        // balance payment.
        {"plans", Json::array({{{"id", 1}, {"group_id", 1}, {"name", kPlanName}, {"show", true}, {"renew", true}, {"transfer_enable", 200},
                                {"month_price", 990}, {"capacity_limit", nullptr},
                                {"content", "<p>Everyday use with <strong>200 GB</strong> a month.</p>"}}})},
        {"orders", Json::array()},
        {"paymentMethods", Json::array({{{"id", 1}, {"name", "Balance"}, {"payment", "Balance"}, {"kind", "balance"}}})},
        {"coupons", Json::array({{{"code", kCoupon}, {"name", "Spring sale"}, {"type", 2}, {"value", 15}, {"limit_plan_ids", nullptr}}})},
        // The second dialect's store.
        {"subscribes", Json::array({{{"id", 1}, {"name", kPlanName}, {"unit_price", 990}, {"unit_time", "Month"}, {"show", true},
                                     {"sell", true}, {"sort", 1}, {"traffic", kTotalBytes},
                                     {"description", "Everyday use with 200 GB a month."}}})},
        {"v1Coupons", Json::array({{{"code", kCoupon}, {"name", "Spring sale"}, {"type", 1}, {"discount", 15}}})},
        {"v1Orders", Json::array()},
        {"v1PaymentMethods", Json::array({{{"id", 1}, {"name", "Balance"}, {"platform", "balance"}}})},
        {"tickets", Json::array()},
        {"v1Tickets", Json::array()},
    };
    return f;
}

} // namespace day
