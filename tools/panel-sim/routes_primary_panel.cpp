// The primary panel dialect under /api/v1: plain JSON answers with "data" and
// "message". Fixture "users": [{"email", "password", "token"}]; fixture
// "commConfig": the guest comm configuration.
#include "panel_sim.h"

namespace panelsim {

namespace {

// Answers the primary dialect's guest, sign-in, registration and account requests from the
// fixture's "users" list. Signing in or registering hands out a token, which the client sends back
// in "Authorization" and userOfToken turns into the user again. Registration and password changes
// write to the live fixture, so later requests see them. The token lookup and the password setter
// also serve the second dialect, so both dialects share one set of accounts.
const QString kPrimaryRoot = QStringLiteral("/api/v1");

// Returns a copy of the first user whose e-mail and password both match exactly, or null. Changing
// the copy does not change the fixture; setUserPassword finds the entry again by its token for
// that.
Json findUser(const PanelSim &sim, const std::string &email, const std::string &password)
{
    const Json users = sim.fixtureValue("users");
    if (users.is_array())
        for (const Json &u : users)
            if (u.value("email", std::string()) == email && u.value("password", std::string()) == password)
                return u;
    return Json();
}

} // namespace

// Kept outside the unnamed namespace because routes_second_panel.cpp declares the same function
// and links to this definition. A change of signature has to be made there too.
Json userOfToken(const PanelSim &sim, const Request &r);

// The user whose token the request carries in "Authorization", or null.
Json userOfToken(const PanelSim &sim, const Request &r)
{
    // The header is compared whole, with no scheme word removed: for the token "token-2" the
    // client sends exactly "token-2".
    const std::string token = r.header("Authorization").toStdString();
    const Json users = sim.fixtureValue("users");
    // An empty token has to be turned away first, because a user without a "token" field reads as
    // empty and would match a request without the header.
    if (!token.empty() && users.is_array())
        for (const Json &u : users)
            if (u.value("token", std::string()) == token)
                return u;
    return Json();
}

// A password change sticks: the user signs in with the new password afterwards.
void setUserPassword(PanelSim &sim, const Json &user, const std::string &password)
{
    // Works on the fixture itself, not on a copy from fixtureValue, or the new password would be
    // lost on return.
    Json &users = sim.fixture()["users"];
    if (!users.is_array())
        return;
    // The loop does not stop at the first hit, so entries sharing the token all get the new
    // password.
    for (Json &u : users)
        if (u.value("token", std::string()) == user.value("token", std::string()))
            u["password"] = password;
}

// True just for the string "successor"; an absent or non-string fixture means the other flavour.
// The type check comes first because get throws on a non-string.
bool primarySuccessor(const PanelSim &sim)
{
    const Json flavour = sim.fixtureValue("primaryFlavour");
    return flavour.is_string() && flavour.get<std::string>() == "successor";
}

// Both flavours list the specific text under the field, as in {"errors": {"email": ["..."]}}. They
// differ in the top-level "message": the successor repeats the specific text, the other sends the
// general sentence.
Reply validationFailure(const PanelSim &sim, const char *field, const char *message)
{
    const Json text = primarySuccessor(sim) ? Json(message) : Json("The given data was invalid.");
    return Reply::json(Json{{"message", text}, {"errors", Json{{field, Json::array({message})}}}}, 422);
}

void addPrimaryPanelRoutes(PanelSim &sim)
{
    sim.route("GET", kPrimaryRoot + QStringLiteral("/guest/comm/config"), [&sim](const Request &) {
        Json config = sim.fixtureValue("commConfig");
        if (!config.is_object())
            config = Json{{"is_email_verify", 0}, {"is_invite_force", 0}, {"email_whitelist_suffix", 0}, {"is_recaptcha", 0}};
        return Reply::json(Json{{"data", config}});
    });

    sim.route("POST", kPrimaryRoot + QStringLiteral("/passport/auth/login"), [&sim](const Request &r) {
        const Json in = r.bodyJson();
        const Json user = findUser(sim, in.value("email", std::string()), in.value("password", std::string()));
        if (user.is_null())
            return Reply::json(Json{{"message", "邮箱或密码错误"}}, 400);
        const std::string token = user.value("token", std::string("token-1"));
        // Both fields carry the same string, in the bare form that userOfToken compares.
        return Reply::json(Json{{"data", Json{{"token", token}, {"is_admin", 0}, {"auth_data", token}}}});
    });

    // Registration: an e-mail already listed is refused; the new user is kept.
    // Fixture "registerDemands": {"code", "invite", "recaptcha"} makes it
    // demand that e-mail code, invite code or reCAPTCHA data.
    sim.route("POST", kPrimaryRoot + QStringLiteral("/passport/auth/register"), [&sim](const Request &r) {
        const Json in = r.bodyJson();
        const Json demanded = sim.fixtureValue("registerDemands");
        // A demand counts only if its key is present, and a field the request lacks is compared as
        // empty. The checks run in the order code, invite, recaptcha, so a request failing several
        // gets the answer of the first.
        if (demanded.is_object()) {
            if (demanded.contains("code") && in.value("email_code", std::string()) != demanded.value("code", std::string()))
                return Reply::json(Json{{"data", nullptr}, {"message", "邮箱验证码有误"}}, 500);
            if (demanded.contains("invite") && in.value("invite_code", std::string()) != demanded.value("invite", std::string()))
                return Reply::json(Json{{"data", nullptr}, {"message", "邀请码无效"}}, 500);
            if (demanded.contains("recaptcha") && in.value("recaptcha_data", std::string()) != demanded.value("recaptcha", std::string()))
                return Reply::json(Json{{"data", nullptr}, {"message", "验证码有误"}}, 500);
        }
        const std::string email = in.value("email", std::string());
        Json &users = sim.fixture()["users"];
        // A missing or malformed list becomes an empty array, so that size() starts at 0 and
        // push_back works.
        if (!users.is_array())
            users = Json::array();
        for (const Json &u : users)
            if (u.value("email", std::string()) == email)
                return Reply::json(Json{{"data", nullptr}, {"message", "邮箱已在系统中存在"}}, 500);
        // Numbered from the size before the insertion: with two users listed, the next one gets
        // "token-3".
        const std::string token = "token-" + std::to_string(users.size() + 1);
        users.push_back(Json{{"email", email}, {"password", in.value("password", std::string())}, {"token", token}});
        return Reply::json(Json{{"data", Json{{"token", token}, {"auth_data", token}}}});
    });

    sim.route("POST", kPrimaryRoot + QStringLiteral("/passport/auth/forget"), [&sim](const Request &r) {
        const Json in = r.bodyJson();
        // A string in fixture "emailCode" sets the expected code; without one it is 123456.
        if (in.value("email_code", std::string()) != (sim.fixtureValue("emailCode").is_string() ? sim.fixtureValue("emailCode").get<std::string>() : std::string("123456")))
            return Reply::json(Json{{"data", nullptr}, {"message", "邮箱验证码有误"}}, 500);
        return Reply::json(Json{{"data", true}});
    });

    sim.route("POST", kPrimaryRoot + QStringLiteral("/passport/comm/sendEmailVerify"), [](const Request &r) {
        const Json in = r.bodyJson();
        // An "@" anywhere is enough to pass.
        if (in.value("email", std::string()).find('@') == std::string::npos)
            return Reply::json(Json{{"msg", "邮箱格式不正确"}}, 422);
        return Reply::json(Json{{"data", true}});
    });

    sim.route("GET", kPrimaryRoot + QStringLiteral("/user/info"), [&sim](const Request &r) {
        const Json user = userOfToken(sim, r);
        if (user.is_null())
            return Reply::json(Json{{"message", "未登录或登陆已过期"}}, 403);
        return Reply::json(Json{{"data", Json{{"email", user.value("email", std::string())}, {"balance", 0}}}});
    });

    sim.route("POST", kPrimaryRoot + QStringLiteral("/user/changePassword"), [&sim](const Request &r) {
        const Json user = userOfToken(sim, r);
        if (user.is_null())
            return Reply::json(Json{{"message", "未登录或登陆已过期"}}, 403);
        const Json in = r.bodyJson();
        if (in.value("old_password", std::string()) != user.value("password", std::string()))
            return Reply::json(Json{{"data", false}, {"message", "旧密码有误"}}, 500);
        // The token stays as it was, so the client remains signed in and needs the new password
        // only at the next sign-in.
        setUserPassword(sim, user, in.value("new_password", std::string()));
        return Reply::json(Json{{"data", true}});
    });
}

} // namespace panelsim
