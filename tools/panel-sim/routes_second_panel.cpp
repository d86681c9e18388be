// The second panel dialect under /v1: every answer is an envelope {"code",
// "msg", "data"}; refusals come with HTTP 200 and a failing code. Fixture
// "siteConfig": the site configuration "data".
#include "panel_sim.h"

#include <algorithm>

namespace panelsim {

// Speaks the second dialect over the same "users" list as the primary one, using the token lookup
// and password setter defined in routes_primary_panel.cpp. Handlers wrap their results with
// envelope, where a failing code instead of the HTTP status tells the client about a refusal.
// Signing in or registering yields the token; a route for signed-in users first asks
// secondDialectSessionRefusal and goes on only if that returns nothing. Registration and password
// changes edit the live fixture and so reach both dialects.
Json userOfToken(const PanelSim &sim, const Request &r);
// Has to match the definition in routes_primary_panel.cpp exactly; with other parameter types this
// would declare a different overload and fail to link.
void setUserPassword(PanelSim &sim, const Json &user, const std::string &password);

namespace {

const QString kSecondRoot = QStringLiteral("/v1");

} // namespace

// Returns nothing when the token belongs to a user, otherwise the reply the route should send. The
// user lookup comes first, so a token still held by a user is accepted even if it is also in
// "expiredTokens" or "revokedTokens". To script an expired session, the token must be listed there
// and belong to no user.
std::optional<Reply> secondDialectSessionRefusal(const PanelSim &sim, const Request &r)
{
    if (!userOfToken(sim, r).is_null())
        return std::nullopt;
    // Held as a Json string so that std::find can compare it directly with the list's elements; an
    // element of another type is simply unequal.
    const Json token = QString::fromUtf8(r.header("Authorization")).toStdString();
    auto listed = [&sim, &token](const char *key) {
        const Json tokens = sim.fixtureValue(key);
        // The fixture may be absent, hence the array check before the search; a missing list holds
        // no tokens.
        return tokens.is_array() && std::find(tokens.begin(), tokens.end(), token) != tokens.end();
    };
    // Tested before the lists so that a request without the header gets 40002. A token found in
    // neither list ends at 40003, and one in both counts as expired.
    if (token.get<std::string>().empty())
        return Reply::json(envelope(nullptr, 40002, QStringLiteral("Token is empty")));
    if (listed("expiredTokens"))
        return Reply::json(envelope(nullptr, 40004, QStringLiteral("Token expired")));
    if (listed("revokedTokens"))
        return Reply::json(envelope(nullptr, 40005, QStringLiteral("Access revoked")));
    return Reply::json(envelope(nullptr, 40003, QStringLiteral("Invalid token")));
}

void addSecondPanelRoutes(PanelSim &sim)
{
    sim.route("GET", kSecondRoot + QStringLiteral("/common/site/config"), [&sim](const Request &) {
        Json site = sim.fixtureValue("siteConfig");
        // Without a usable fixture the client still gets the three sections "site", "verify" and
        // "auth", with e-mail verification off.
        if (!site.is_object())
            site = Json{{"site", Json{{"site_name", "Sim"}}}, {"verify", Json::object()}, {"auth", Json{{"email", Json{{"enable_verify", false}}}}}};
        return Reply::json(envelope(site));
    });

    // Fixture "loginCaptcha": {"code": "...", "cfToken": "..."} makes the
    // sign-in demand that captcha code (with the id "captcha/generate" gave)
    // or that Turnstile token.
    sim.route("POST", kSecondRoot + QStringLiteral("/auth/login"), [&sim](const Request &r) {
        const Json in = r.bodyJson();
        const Json demanded = sim.fixtureValue("loginCaptcha");
        if (demanded.is_object()) {
            // The code must match, but the id is only checked for being there. With a demanded
            // code of "7K2P", sending "7K2P" without "captcha_id" is refused, and with any
            // non-empty id it passes.
            if (demanded.contains("code") &&
                (in.value("captcha", std::string()) != demanded.value("code", std::string()) || in.value("captcha_id", std::string()).empty()))
                return Reply::json(envelope(nullptr, 40003, QStringLiteral("Captcha verification failed")));
            if (demanded.contains("cfToken") && in.value("cf_token", std::string()) != demanded.value("cfToken", std::string()))
                return Reply::json(envelope(nullptr, 40003, QStringLiteral("Security verification failed")));
        }
        const Json users = sim.fixtureValue("users");
        // Compares here because the primary dialect's findUser sits in that file's unnamed
        // namespace and cannot be reached. A user without a token gets "token-1", as in the
        // primary sign-in.
        if (users.is_array())
            for (const Json &u : users)
                if (u.value("email", std::string()) == in.value("email", std::string()) &&
                    u.value("password", std::string()) == in.value("password", std::string()))
                    return Reply::json(envelope(Json{{"token", u.value("token", std::string("token-1"))}}));
        return Reply::json(envelope(nullptr, 40001, QStringLiteral("Incorrect email or password")));
    });

    // Fixture "registerDemands": {"code", "invite", "cfToken", "captcha"} makes
    // the registration demand that e-mail code, invite code, Turnstile token
    // or captcha code (with an id).
    sim.route("POST", kSecondRoot + QStringLiteral("/auth/register"), [&sim](const Request &r) {
        const Json in = r.bodyJson();
        const Json demanded = sim.fixtureValue("registerDemands");
        if (demanded.is_object()) {
            // In this fixture "code" is the e-mail code and the captcha has its own key "captcha",
            // whereas in "loginCaptcha" the key "code" holds the captcha. The first failing demand
            // decides the answer.
            if (demanded.contains("code") && in.value("code", std::string()) != demanded.value("code", std::string()))
                return Reply::json(envelope(nullptr, 20004, QStringLiteral("Verification code error")));
            if (demanded.contains("invite") && in.value("invite", std::string()) != demanded.value("invite", std::string()))
                return Reply::json(envelope(nullptr, 20005, QStringLiteral("Invite code is invalid")));
            if (demanded.contains("cfToken") && in.value("cf_token", std::string()) != demanded.value("cfToken", std::string()))
                return Reply::json(envelope(nullptr, 40003, QStringLiteral("Security verification failed")));
            if (demanded.contains("captcha") &&
                (in.value("captcha", std::string()) != demanded.value("captcha", std::string()) || in.value("captcha_id", std::string()).empty()))
                return Reply::json(envelope(nullptr, 40003, QStringLiteral("Captcha verification failed")));
        }
        // The live list is needed, since the user added below must be found by later sign-ins in
        // either dialect. Anything but an array is replaced by an empty one.
        Json &users = sim.fixture()["users"];
        if (!users.is_array())
            users = Json::array();
        for (const Json &u : users)
            if (u.value("email", std::string()) == in.value("email", std::string()))
                return Reply::json(envelope(nullptr, 20003, QStringLiteral("User already exists")));
        // Both dialects number from the same list, and the prefix tells their tokens apart: with
        // one user present this gives "v1-token-2", where the primary dialect would give
        // "token-2".
        const std::string token = "v1-token-" + std::to_string(users.size() + 1);
        users.push_back(Json{{"email", in.value("email", std::string())}, {"password", in.value("password", std::string())}, {"token", token}});
        return Reply::json(envelope(Json{{"token", token}}));
    });

    sim.route("POST", kSecondRoot + QStringLiteral("/auth/reset"), [&sim](const Request &r) {
        const Json in = r.bodyJson();
        // Reads the same "emailCode" fixture with the same 123456 fallback as the primary dialect,
        // so one setting serves both.
        if (in.value("code", std::string()) != (sim.fixtureValue("emailCode").is_string() ? sim.fixtureValue("emailCode").get<std::string>() : std::string("123456")))
            return Reply::json(envelope(nullptr, 20004, QStringLiteral("Verification code error")));
        return Reply::json(envelope(Json::object()));
    });

    sim.route("POST", kSecondRoot + QStringLiteral("/common/send_code"), [](const Request &r) {
        const Json in = r.bodyJson();
        // A missing "type" is answered with HTTP 400 and a bare message, not with an envelope. The
        // object check also protects the value() call below, which throws on other JSON.
        if (!in.is_object() || !in.contains("type"))
            return Reply::json(Json{{"message", "type required"}}, 400);
        if (in.value("email", std::string()).find('@') == std::string::npos)
            return Reply::json(envelope(nullptr, 10003, QStringLiteral("Invalid email")));
        // Echoes "type" as it came, whether number or string.
        return Reply::json(envelope(Json{{"status", true}, {"type", in["type"]}}));
    });

    sim.route("POST", kSecondRoot + QStringLiteral("/auth/captcha/generate"), [&sim](const Request &) {
        const Json captcha = sim.fixtureValue("captcha");
        // An object in the fixture replaces the whole answer, so it has to bring its own "id" for
        // the client to send back as "captcha_id".
        if (captcha.is_object())
            return Reply::json(envelope(captcha));
        return Reply::json(envelope(Json{{"id", "cap-1"}, {"image", "data:image/png;base64,iVBORw0KGgo="}}));
    });

    // The only password route: the new password alone, no old one to check.
    sim.route("PUT", kSecondRoot + QStringLiteral("/public/user/password"), [&sim](const Request &r) {
        // Must run before the lookup below: once it returns nothing, userOfToken is sure to find a
        // user.
        if (auto refused = secondDialectSessionRefusal(sim, r))
            return *refused;
        const Json user = userOfToken(sim, r);
        const Json in = r.bodyJson();
        // A body that is no object is treated like an empty password and gets the same refusal.
        // The 400 there is the envelope's code; no HTTP status is passed.
        const std::string password = in.is_object() ? in.value("password", std::string()) : std::string();
        if (password.empty())
            return Reply::json(envelope(nullptr, 400, QStringLiteral("Invalid params")));
        // Finds the entry by the user's token, which stays the same, so the session goes on after
        // the change.
        setUserPassword(sim, user, password);
        return Reply::json(envelope(nullptr));
    });
}

} // namespace panelsim
