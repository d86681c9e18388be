// Account-centre and support routes of the second dialect under /v1/public:
// affiliate counters, commission log and withdrawal, gift cards, check-in,
// tickets and documents (the dialect has no traffic statistics route). Every answer is an envelope and
// every route needs a live session (secondDialectSessionRefusal); the document
// list fills only id, title, tags and time, with "show" false. Fixtures: "v1Tickets" (ticket rows with "follow"), "v1Documents",
// "v1Commission" (rows), "giftCards" (valid codes).
#include "panel_sim.h"

namespace panelsim {

// Serves the account, ticket and document routes of a second API dialect from the simulator's
// fixture. The authed wrapper lets a request through only when the session check has no refusal to
// give. Failures found by the handlers are told by a code in the JSON body, not by an HTTP status
// of their own. Reading handlers use the list helper, which yields a copy, while changing ones go
// through sim.fixture(), so withdrawals, tickets, follow-ups and check-ins stay visible to later
// requests.
Json userOfToken(const PanelSim &sim, const Request &r);

namespace {

const QString kSupportSecondRoot = QStringLiteral("/v1/public");

// Gives a copy of the fixture's array, or an empty array for a missing key or another type, so
// callers can loop and call size() without checks. Changes to the result do not reach the fixture.
Json list(const PanelSim &sim, const char *key)
{
    const Json v = sim.fixtureValue(key);
    return v.is_array() ? v : Json::array();
}

// Exact comparison with each listed code. A match does not use the card up.
bool supportSecondHasGiftCard(const PanelSim &sim, const std::string &code)
{
    for (const Json &c : list(sim, "giftCards"))
        if (c == code)
            return true;
    return false;
}

} // namespace

void addSupportSecondRoutes(PanelSim &sim)
{
    // The refusal, when there is one, is already a complete answer and is returned as it stands.
    // The handler is copied into the closure, since that outlives this function's locals.
    auto authed = [&sim](auto handler) {
        return [&sim, handler](const Request &r) {
            if (auto refused = secondDialectSessionRefusal(sim, r))
                return *refused;
            return handler(r);
        };
    };

    // Fixed figures: they follow neither "v1Commission" nor the withdrawals made below.
    sim.route("GET", kSupportSecondRoot + QStringLiteral("/user/affiliate/count"), authed([](const Request &) {
        return Reply::json(envelope(Json{{"registers", 4}, {"total_commission", 2500}}));
    }));
    sim.route("GET", kSupportSecondRoot + QStringLiteral("/user/commission_log"), authed([&sim](const Request &) {
        const Json rows = list(sim, "v1Commission");
        // The whole log is sent at once, so "total" equals the length of "list".
        return Reply::json(envelope(Json{{"list", rows}, {"total", rows.size()}}));
    }));
    // A withdrawal request, as the server files it: the commission is debited
    // and the request ("amount", free-text "content") waits in
    // "v1Withdrawals" for an administrator; nothing reaches the balance (the
    // dialect has no transfer). More than the user's commission, or than
    // "v1WithdrawLimit" (10000 when absent), is refused.
    sim.route("POST", kSupportSecondRoot + QStringLiteral("/user/commission_withdraw"), authed([&sim](const Request &r) {
        const Json in = r.bodyJson();
        // Read as a JSON number, not as a string. A missing amount becomes 0 and is refused below
        // for being less than 1.
        const qint64 amount = in.value("amount", qint64(0));
        const Json limit = sim.fixtureValue("v1WithdrawLimit");
        const Json token = QString::fromUtf8(r.header("Authorization")).toStdString();
        // Points into the fixture so that the debit persists. With several users of the same token
        // the last one counts.
        Json *info = nullptr;
        for (Json &u : sim.fixture()["users"])
            if (u.value("token", Json()) == token)
                info = &u["info"];
        // The is_object() test is needed because the lookup in the loop inserts a null "info" into
        // a user that has none.
        const bool known = info && info->is_object() && info->contains("commission");
        const qint64 commission = known ? info->value("commission", qint64(0)) : 0;
        // One code covers all refusals. With a commission of 2500, an amount of 3000 is refused
        // and 2500 passes, leaving 0. A user without a "commission" is held only to the limit.
        if (amount < 1 || amount > (limit.is_number() ? limit.get<qint64>() : 10000) || (known && amount > commission))
            return Reply::json(envelope(nullptr, 60001, QStringLiteral("Insufficient commission")));
        // The debit and the filing both come after the checks, so a refused request changes
        // neither the commission nor the list.
        if (known)
            (*info)["commission"] = commission - amount;
        // A missing key yields null, which becomes an array here with the first request.
        Json &requests = sim.fixture()["v1Withdrawals"];
        if (!requests.is_array())
            requests = Json::array();
        requests.push_back(Json{{"amount", amount}, {"content", in.value("content", std::string())}, {"status", "pending"}});
        return Reply::json(envelope(nullptr));
    }));
    sim.route("POST", kSupportSecondRoot + QStringLiteral("/user/redeemgiftcard"), authed([&sim](const Request &r) {
        if (supportSecondHasGiftCard(sim, r.bodyJson().value("giftcard", std::string())))
            return Reply::json(envelope(true));
        // Built by hand instead of with envelope(). The two redeem routes also differ: this one
        // reads "giftcard" and answers "data" false on failure, the next reads "code" and answers
        // "status" "fail" without "data".
        return Reply::json(Json{{"code", 70001}, {"message", "Gift card invalid"}, {"data", false}});
    }));
    sim.route("POST", kSupportSecondRoot + QStringLiteral("/user/gift-card/redeem"), authed([&sim](const Request &r) {
        if (supportSecondHasGiftCard(sim, r.bodyJson().value("code", std::string())))
            return Reply::json(Json{{"code", 200}, {"status", "success"}, {"data", true}});
        return Reply::json(Json{{"code", 70002}, {"status", "fail"}, {"message", "Gift card used"}});
    }));
    sim.route("GET", kSupportSecondRoot + QStringLiteral("/user/checkin"), authed([&sim](const Request &) {
        // Counted under its own key, so a check-in through the primary routes does not use up this
        // one. All users share the counter: the first request makes it 1 and succeeds, later ones
        // are refused.
        Json &count = sim.fixture()["v1Checkins"];
        count = count.is_number() ? count.get<int>() + 1 : 1;
        if (count.get<int>() > 1)
            return Reply::json(Json{{"code", 70003}, {"message", "Already checked in today"}, {"data", false}});
        return Reply::json(Json{{"code", 200}, {"message", ""}, {"data", true}});
    }));

    sim.route("GET", kSupportSecondRoot + QStringLiteral("/ticket/list"), authed([&sim](const Request &) {
        // Rows go out whole, including "follow"; the primary ticket list leaves its messages out.
        return Reply::json(envelope(Json{{"list", list(sim, "v1Tickets")}, {"total", list(sim, "v1Tickets").size()}}));
    }));
    sim.route("GET", kSupportSecondRoot + QStringLiteral("/ticket/detail"), authed([&sim](const Request &r) {
        // A missing or unreadable id becomes 0, which is also the value assumed for a row without
        // an "id".
        const qint64 id = r.query.queryItemValue(QStringLiteral("id")).toLongLong();
        for (const Json &t : list(sim, "v1Tickets"))
            if (t.value("id", 0) == id)
                return Reply::json(envelope(t));
        return Reply::json(envelope(nullptr, 50001, QStringLiteral("Ticket not found")));
    }));
    // Shares its path, trailing slash included, with the PUT route below; the method tells
    // creating from changing.
    sim.route("POST", kSupportSecondRoot + QStringLiteral("/ticket/"), authed([&sim](const Request &r) {
        const Json in = r.bodyJson();
        // Also guarantees that "title" exists, which the const lookup in["title"] further down
        // relies on.
        if (in.value("title", std::string()).empty())
            return Reply::json(envelope(nullptr, 50002, QStringLiteral("Title required")));
        Json &tickets = sim.fixture()["v1Tickets"];
        if (!tickets.is_array())
            tickets = Json::array();
        // size() is read before the row is added, so the third ticket gets id 3. It starts with
        // status 1, below the 4 from which follow-ups are refused, and with an empty "follow" for
        // them. The user id is the same whoever asks.
        tickets.push_back(Json{{"id", tickets.size() + 1}, {"user_id", 7}, {"title", in["title"]}, {"description", in.value("description", std::string())},
                               {"status", 1}, {"created_at", 1700000000}, {"updated_at", 1700000000}, {"follow", Json::array()}});
        return Reply::json(envelope(nullptr));
    }));
    sim.route("PUT", kSupportSecondRoot + QStringLiteral("/ticket/"), authed([&sim](const Request &r) {
        const Json in = r.bodyJson();
        Json &tickets = sim.fixture()["v1Tickets"];
        if (tickets.is_array())
            for (Json &t : tickets)
                if (t.value("id", 0) == in.value("id", 0)) {
                    // The status is stored as sent, and nothing else in the row changes. A value
                    // of 4 or more closes the ticket to follow-ups; a lower one sent later opens
                    // it again.
                    t["status"] = in["status"];
                    return Reply::json(envelope(nullptr));
                }
        return Reply::json(envelope(nullptr, 50001, QStringLiteral("Ticket not found")));
    }));
    sim.route("POST", kSupportSecondRoot + QStringLiteral("/ticket/follow"), authed([&sim](const Request &r) {
        const Json in = r.bodyJson();
        Json &tickets = sim.fixture()["v1Tickets"];
        if (tickets.is_array())
            for (Json &t : tickets)
                if (t.value("id", 0) == in.value("ticket_id", 0)) {
                    // Everything from 4 up counts as closed, whereas the primary dialect closes
                    // with exactly 1, the value a new ticket has here.
                    if (t.value("status", 0) >= 4)
                        return Reply::json(envelope(nullptr, 50003, QStringLiteral("Ticket closed")));
                    // The follow-up gets the next number in its ticket, 1 for the first. Its fixed
                    // time lies 100 seconds after that of tickets created above, so it sorts
                    // behind them.
                    t["follow"].push_back(Json{{"id", t["follow"].size() + 1}, {"from", in["from"]}, {"type", in["type"]}, {"content", in["content"]},
                                               {"created_at", 1700000100}});
                    return Reply::json(envelope(nullptr));
                }
        return Reply::json(envelope(nullptr, 50001, QStringLiteral("Ticket not found")));
    }));

    // the list fills only id, title, tags and time of each row ("show" stays false)
    sim.route("GET", kSupportSecondRoot + QStringLiteral("/document/list"), authed([&sim](const Request &) {
        // Rows are built anew instead of copied, so other members of a document cannot slip into
        // the list. The defaults are Json values, which lets a member of any type pass unchanged.
        Json rows = Json::array();
        for (const Json &d : list(sim, "v1Documents"))
            rows.push_back(Json{{"id", d.value("id", Json(0))}, {"title", d.value("title", Json(""))}, {"tags", d.value("tags", Json::array())},
                                {"show", false}, {"updated_at", d.value("updated_at", Json(0))}});
        return Reply::json(envelope(Json{{"list", rows}, {"total", rows.size()}}));
    }));
    // Sends the stored row whole, with the members that the list leaves out.
    sim.route("GET", kSupportSecondRoot + QStringLiteral("/document/detail"), authed([&sim](const Request &r) {
        const qint64 id = r.query.queryItemValue(QStringLiteral("id")).toLongLong();
        for (const Json &d : list(sim, "v1Documents"))
            if (d.value("id", 0) == id)
                return Reply::json(envelope(d));
        return Reply::json(envelope(nullptr, 50004, QStringLiteral("Document not found")));
    }));
}

} // namespace panelsim
