// The user's account data in both dialects. Each fixture user may carry
// "info" (the user object), "subscribe" (the primary dialect's subscription
// "data"), "stat" (the counters), "subscribeRows" (the second dialect's
// "public/user/subscribe" data, any shape) and the fixture may carry
// "announcements" (second-dialect rows, listed in table order and paged by
// "page" and "size"; the second dialect has no counters route). Without a
// matching token the primary
// routes answer 403 with a message, the second HTTP 200 with a lost-session
// code (secondDialectSessionRefusal).
#include "panel_sim.h"

namespace panelsim {

Json userOfToken(const PanelSim &sim, const Request &r);

namespace {

Json userInfoOf(const Json &user)
{
    Json info = user.value("info", Json::object());
    if (!info.contains("email"))
        info["email"] = user.value("email", std::string());
    return info;
}

Reply notLoggedIn()
{
    return Reply::json(Json{{"message", "未登录或登陆已过期"}, {"data", nullptr}}, 403);
}

} // namespace

void addAccountDataRoutes(PanelSim &sim)
{
    const QString root = QStringLiteral("/api/v1");
    sim.route("GET", root + QStringLiteral("/user/info"), [&sim](const Request &r) {
        const Json user = userOfToken(sim, r);
        if (user.is_null())
            return notLoggedIn();
        return Reply::json(Json{{"data", userInfoOf(user)}});
    });
    auto subscribe = [&sim](const Request &r) {
        const Json user = userOfToken(sim, r);
        if (user.is_null())
            return notLoggedIn();
        return Reply::json(Json{{"data", user.value("subscribe", Json::object())}});
    };
    sim.route("GET", root + QStringLiteral("/user/getSubscribe"), subscribe);
    sim.route("GET", root + QStringLiteral("/user/subscribe"), subscribe);
    sim.route("GET", root + QStringLiteral("/user/getStat"), [&sim](const Request &r) {
        const Json user = userOfToken(sim, r);
        if (user.is_null())
            return notLoggedIn();
        return Reply::json(Json{{"data", user.value("stat", Json::array({0, 0, 0}))}});
    });

    const QString v1 = QStringLiteral("/v1");
    sim.route("GET", v1 + QStringLiteral("/public/user/info"), [&sim](const Request &r) {
        if (auto refused = secondDialectSessionRefusal(sim, r))
            return *refused;
        return Reply::json(envelope(userInfoOf(userOfToken(sim, r))));
    });
    sim.route("GET", v1 + QStringLiteral("/public/user/subscribe"), [&sim](const Request &r) {
        if (auto refused = secondDialectSessionRefusal(sim, r))
            return *refused;
        return Reply::json(envelope(userOfToken(sim, r).value("subscribeRows", Json::array())));
    });
    sim.route("GET", v1 + QStringLiteral("/public/announcement/list"), [&sim](const Request &r) {
        if (auto refused = secondDialectSessionRefusal(sim, r))
            return *refused;
        const Json rows = sim.fixtureValue("announcements");
        return Reply::json(envelope(pagedList(r, rows.is_array() ? rows : Json::array())));
    });
}

} // namespace panelsim
