// Account-centre and support routes of the primary dialect under /api/v1:
// invites and commission, tickets, knowledge, gift cards, check-in, notices
// and the traffic log. Fixtures: "tickets" (list of ticket objects, changed by
// save/reply/close), "knowledge" (category → entries; an entry with
// "language" is listed only when asked in that language, as the servers
// filter their lists), "notices", "trafficLog",
// "inviteCodes", "commission", "giftCards" (valid codes).
#include "panel_sim.h"

#include <QUrlQuery>

#include <algorithm>

namespace panelsim {

// Registers the account and support handlers of one API dialect on the simulator. A request first
// passes the authed wrapper, which refuses it unless its token belongs to a user, and then reaches
// the route's own handler. Handlers that only read work on local copies from fixtureValue(),
// replacing a missing list by an empty one. Handlers that change something take a reference
// through sim.fixture(), so a later request sees the new ticket, invite code, balance or check-in
// count. Saved tickets feed the fetch, reply and close routes, which find them by "id".
Json userOfToken(const PanelSim &sim, const Request &r);

namespace {

const QString kSupportPrimaryRoot = QStringLiteral("/api/v1");

// Answer of authed when the token matches no user. It carries the 403 status and a message,
// without a "data" member.
Reply supportPrimaryExpired() { return Reply::json(Json{{"message", "Token expired"}}, 403); }

// Reads one member of the JSON body, and only if it is a string. A missing member, a body that is
// no object, or a number such as {"id": 5} gives an empty QString, which callers that convert it
// with toLongLong() see as 0.
QString formValue(const Request &r, const QString &key)
{
    const Json body = r.bodyJson();
    const std::string k = key.toStdString();
    // The contains() test has to come before the lookup below: operator[] on a const Json cannot
    // insert a missing key, and its behaviour is undefined then.
    if (!body.is_object() || !body.contains(k))
        return QString();
    const Json &v = body[k];
    return v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString();
}

// The comparison is exact, including letter case. The code is not taken off the list, so the same
// card is accepted again on the next request.
bool supportPrimaryHasGiftCard(const PanelSim &sim, const std::string &code)
{
    const Json cards = sim.fixtureValue("giftCards");
    if (cards.is_array())
        for (const Json &c : cards)
            if (c == code)
                return true;
    return false;
}

} // namespace

void addSupportPrimaryRoutes(PanelSim &sim)
{
    // Wraps a handler in the token check. The handler is copied into the returned closure, because
    // the closure is called long after this function's locals are gone, while sim is held by
    // reference. Both return statements must have the same type, so a handler has to return a
    // Reply.
    auto authed = [&sim](auto handler) {
        return [&sim, handler](const Request &r) {
            if (userOfToken(sim, r).is_null())
                return supportPrimaryExpired();
            return handler(r);
        };
    };

    sim.route("GET", kSupportPrimaryRoot + QStringLiteral("/user/invite/fetch"), authed([&sim](const Request &) {
        // The client gets a list under "codes" even when the fixture has none. The figures in
        // "stat" are fixed and do not follow the codes.
        Json codes = sim.fixtureValue("inviteCodes");
        if (!codes.is_array())
            codes = Json::array();
        return Reply::json(Json{{"data", Json{{"codes", codes}, {"stat", Json::array({2, 1500, 300, 10, 0})}}}});
    }));
    // Changes state although it is a GET: each call adds one code, which the invite/fetch route
    // then lists.
    sim.route("GET", kSupportPrimaryRoot + QStringLiteral("/user/invite/save"), authed([&sim](const Request &) {
        // On a missing key operator[] inserts null, which the check below turns into an array
        // before push_back.
        Json &codes = sim.fixture()["inviteCodes"];
        if (!codes.is_array())
            codes = Json::array();
        // The new object is built before push_back runs, so size() is still the old count: with
        // two codes stored, the new one gets id 3 and "CODE3".
        codes.push_back(Json{{"id", codes.size() + 1}, {"code", "CODE" + std::to_string(codes.size() + 1)}, {"created_at", 1700000000}});
        return Reply::json(Json{{"data", true}});
    }));
    sim.route("GET", kSupportPrimaryRoot + QStringLiteral("/user/invite/details"), authed([&sim](const Request &) {
        Json rows = sim.fixtureValue("commission");
        if (!rows.is_array())
            rows = Json::array();
        // There is no paging here; "total" is the length of the list sent along.
        return Reply::json(Json{{"data", rows}, {"total", rows.size()}});
    }));
    sim.route("GET", kSupportPrimaryRoot + QStringLiteral("/user/comm/config"), authed([](const Request &) {
        return Reply::json(Json{{"data", Json{{"withdraw_methods", Json::array({"alipay", "usdt"})}, {"currency_symbol", "$"}}}});
    }));
    // Only the account is checked. The request is not stored and no commission is debited, unlike
    // in the transfer route below.
    sim.route("POST", kSupportPrimaryRoot + QStringLiteral("/user/ticket/withdraw"), authed([](const Request &r) {
        if (formValue(r, QStringLiteral("withdraw_account")).isEmpty())
            return Reply::json(Json{{"message", "Account required"}}, 422);
        return Reply::json(Json{{"data", true}});
    }));
    // As the server does: the amount leaves the commission balance and
    // reaches the balance. More than 10000, or than the user's commission
    // balance when the record has one, is refused.
    sim.route("POST", kSupportPrimaryRoot + QStringLiteral("/user/transfer"), authed([&sim](const Request &r) {
        // The amount arrives as a string, "1200" for 1200; text that is no number becomes 0 and
        // then moves nothing.
        const qint64 amount = formValue(r, QStringLiteral("transfer_amount")).toLongLong();
        const Json token = QString::fromUtf8(r.header("Authorization")).toStdString();
        // Points into the fixture itself, so the writes below persist. The loop does not stop at a
        // match: if several users shared a token, the last one with an "info" object would be
        // used.
        Json *info = nullptr;
        for (Json &u : sim.fixture()["users"])
            if (u.value("token", Json()) == token && u.contains("info") && u["info"].is_object())
                info = &u["info"];
        // Without a "commission_balance" the user's means are unknown, so only the fixed ceiling
        // applies and no balance is written.
        const bool known = info && info->contains("commission_balance");
        const qint64 commission = known ? info->value("commission_balance", qint64(0)) : 0;
        if (amount > 10000 || (known && amount > commission))
            return Reply::json(Json{{"message", "Insufficient commission"}}, 422);
        // Both members change together, so their sum stays the same: commission 3000 and balance
        // 500 become 1800 and 1700 for an amount of 1200. A missing "balance" counts as 0. Reached
        // only after the refusal above, so the commission cannot drop below zero.
        if (known && amount > 0) {
            (*info)["commission_balance"] = commission - amount;
            (*info)["balance"] = info->value("balance", qint64(0)) + amount;
        }
        return Reply::json(Json{{"data", true}});
    }));

    sim.route("GET", kSupportPrimaryRoot + QStringLiteral("/user/ticket/fetch"), authed([&sim](const Request &r) {
        Json tickets = sim.fixtureValue("tickets");
        if (!tickets.is_array())
            tickets = Json::array();
        const QString id = r.query.queryItemValue(QStringLiteral("id"));
        // One path serves two answers: without an "id" the list of all tickets, with one the
        // single ticket including its messages.
        if (id.isEmpty()) {
            Json list = Json::array();
            // Taken by value, because the message thread is removed from the list entry only.
            for (Json t : tickets) {
                t.erase("message");
                list.push_back(t);
            }
            return Reply::json(Json{{"data", list}});
        }
        for (const Json &t : tickets)
            if (t.value("id", 0) == id.toLongLong())
                return Reply::json(Json{{"data", t}});
        // An unknown ticket is answered with status 500, not 404; reply and close do the same.
        return Reply::json(Json{{"message", "Ticket not found"}}, 500);
    }));
    sim.route("POST", kSupportPrimaryRoot + QStringLiteral("/user/ticket/save"), authed([&sim](const Request &r) {
        // The subject is the only required field. An empty message is stored as it is, and a
        // missing level becomes 0.
        if (formValue(r, QStringLiteral("subject")).isEmpty())
            return validationFailure(sim, "subject", "Subject required");
        Json &tickets = sim.fixture()["tickets"];
        if (!tickets.is_array())
            tickets = Json::array();
        // Computed before the push, as the first message needs it too for its "ticket_id". With
        // two tickets stored the new one is 3. The number comes from the count, not from the
        // highest id in use, so ids given in a fixture should run from 1 without gaps.
        const qint64 id = qint64(tickets.size()) + 1;
        tickets.push_back(Json{{"id", id}, {"subject", formValue(r, QStringLiteral("subject")).toStdString()}, {"level", formValue(r, QStringLiteral("level")).toLongLong()},
                               {"status", 0}, {"reply_status", 0}, {"created_at", 1700000000}, {"updated_at", 1700000000},
                               {"message", Json::array({Json{{"id", 1}, {"ticket_id", id}, {"message", formValue(r, QStringLiteral("message")).toStdString()}, {"is_me", true}}})}});
        return Reply::json(Json{{"data", true}});
    }));
    // Shared by the reply and close routes, which differ only in the flag. Each route's closure
    // holds its own copy of this lambda, and the copies refer to the same sim.
    auto ticketChange = [&sim](const Request &r, bool close) {
        Json &tickets = sim.fixture()["tickets"];
        const qint64 id = formValue(r, QStringLiteral("id")).toLongLong();
        if (tickets.is_array())
            for (Json &t : tickets)
                if (t.value("id", 0) == id) {
                    // Checked before either change, so a closed ticket takes no reply, and closing
                    // it a second time fails as well.
                    if (t.value("status", 0) == 1)
                        return Reply::json(Json{{"message", "Ticket closed"}}, 500);
                    // Closing sets only the status. A reply is appended with the next number in
                    // its thread: after one message it gets id 2. If the ticket has no "message"
                    // yet, operator[] creates a null, which push_back turns into an array.
                    if (close)
                        t["status"] = 1;
                    else
                        t["message"].push_back(Json{{"id", t["message"].size() + 1}, {"ticket_id", id}, {"message", formValue(r, QStringLiteral("message")).toStdString()}, {"is_me", true}});
                    return Reply::json(Json{{"data", true}});
                }
        return Reply::json(Json{{"message", "Ticket not found"}}, 500);
    };
    sim.route("POST", kSupportPrimaryRoot + QStringLiteral("/user/ticket/reply"), authed([ticketChange](const Request &r) { return ticketChange(r, false); }));
    sim.route("POST", kSupportPrimaryRoot + QStringLiteral("/user/ticket/close"), authed([ticketChange](const Request &r) { return ticketChange(r, true); }));

    sim.route("GET", kSupportPrimaryRoot + QStringLiteral("/user/knowledge/fetch"), authed([&sim](const Request &r) {
        const QUrlQuery &q = r.query;
        const Json knowledge = sim.fixtureValue("knowledge");
        // The presence of "id" decides, not its value: an empty "id=" asks for an article and is
        // read as 0.
        if (!q.hasQueryItem(QStringLiteral("id"))) {
            // The list carries no bodies, and only the articles filed under the
            // language asked (an entry without "language" stands for any).
            const std::string language = q.queryItemValue(QStringLiteral("language")).toStdString();
            // The list is an object keyed by category; without a knowledge fixture it is an empty
            // array instead.
            Json list = knowledge.is_object() ? Json::object() : Json::array();
            if (knowledge.is_object())
                for (auto category = knowledge.begin(); category != knowledge.end(); ++category) {
                    // A category whose value is no array is passed through unfiltered.
                    if (!category->is_array()) {
                        list[category.key()] = *category;
                        continue;
                    }
                    Json items = Json::array();
                    for (Json item : *category) {
                        if (item.is_object()) {
                            // When the request names no language, the string compared is empty, so
                            // an entry marked "en" is left out then too.
                            if (item.contains("language") && item["language"] != language)
                                continue;
                            item.erase("body");
                        }
                        items.push_back(item);
                    }
                    // Drops a category that the filter emptied but keeps one that is empty in the
                    // fixture. Asked in "en", a category holding only a "ru" entry disappears,
                    // while one stored as [] stays.
                    if (!items.empty() || category->empty())
                        list[category.key()] = items;
                }
            return Reply::json(Json{{"data", list}});
        }
        const qint64 id = q.queryItemValue(QStringLiteral("id")).toLongLong();
        // The detail searches all categories and does not filter by language; the first entry with
        // the id wins.
        if (knowledge.is_object())
            for (auto category = knowledge.begin(); category != knowledge.end(); ++category)
                for (const Json &item : *category)
                    if (item.value("id", 0) == id) {
                        Json detail = item;
                        // Replaces the entry's own language by the one asked, so the answer echoes
                        // the request.
                        detail["language"] = q.queryItemValue(QStringLiteral("language")).toStdString();
                        // An entry may carry its own body; else its title in a paragraph.
                        if (!item.contains("body"))
                            detail["body"] = "<p>" + item.value("title", std::string()) + "</p>";
                        return Reply::json(Json{{"data", detail}});
                    }
        // No error status is passed here, unlike for a missing ticket; the client has to notice
        // the null "data".
        return Reply::json(Json{{"message", "Article not found"}, {"data", nullptr}});
    }));

    // The two redeem routes share the lookup but differ in contract: this one reads "giftcard" and
    // reports through "data", the next reads "code" and reports through "status".
    sim.route("POST", kSupportPrimaryRoot + QStringLiteral("/user/redeemgiftcard"), authed([&sim](const Request &r) {
        if (supportPrimaryHasGiftCard(sim, r.bodyJson().value("giftcard", std::string())))
            return Reply::json(Json{{"data", true}});
        return Reply::json(Json{{"message", "Gift card invalid"}, {"data", false}});
    }));
    sim.route("POST", kSupportPrimaryRoot + QStringLiteral("/user/gift-card/redeem"), authed([&sim](const Request &r) {
        if (supportPrimaryHasGiftCard(sim, r.bodyJson().value("code", std::string())))
            return Reply::json(Json{{"status", "success"}, {"data", true}});
        return Reply::json(Json{{"status", "fail"}, {"message", "Gift card used"}});
    }));
    sim.route("GET", kSupportPrimaryRoot + QStringLiteral("/user/checkin"), authed([&sim](const Request &) {
        // One counter for the whole fixture, not one per user, and no date is involved: the first
        // request makes it 1 and succeeds, and later ones find it above 1 and are refused until
        // the fixture is reset.
        Json &count = sim.fixture()["checkins"];
        count = count.is_number() ? count.get<int>() + 1 : 1;
        if (count.get<int>() > 1)
            return Reply::json(Json{{"message", "Already checked in today"}, {"data", false}});
        return Reply::json(Json{{"message", "Checked in: 100 MB"}, {"data", true}});
    }));

    // paged: "current" (from 1) and "pageSize" (5 unless asked, at most 100)
    sim.route("GET", kSupportPrimaryRoot + QStringLiteral("/user/notice/fetch"), authed([&sim](const Request &r) {
        const Json notices = sim.fixtureValue("notices");
        const Json all = notices.is_array() ? notices : Json::array();
        // Zero, negative and unreadable page numbers all become page 1.
        const qint64 current = std::max<qint64>(1, r.query.hasQueryItem(QStringLiteral("current")) ? r.query.queryItemValue(QStringLiteral("current")).toLongLong() : 1);
        qint64 size = r.query.hasQueryItem(QStringLiteral("pageSize")) ? r.query.queryItemValue(QStringLiteral("pageSize")).toLongLong() : 5;
        // The default of 5 applies only when "pageSize" is absent; 0 or unreadable text becomes 1,
        // and 500 becomes 100.
        size = std::clamp<qint64>(size, 1, 100);
        Json page = Json::array();
        // With 7 notices, page 2 of size 5 covers the indexes 5 and 6. A page past the end is an
        // empty list, while "total" still says 7.
        for (qint64 i = (current - 1) * size; i < qint64(all.size()) && i < current * size; ++i)
            page.push_back(all[size_t(i)]);
        return Reply::json(Json{{"data", page}, {"total", all.size()}});
    }));
    sim.route("GET", kSupportPrimaryRoot + QStringLiteral("/user/stat/getTrafficLog"), authed([&sim](const Request &) {
        const Json rows = sim.fixtureValue("trafficLog");
        // A missing log is sent as an empty list, not as null.
        return Reply::json(Json{{"data", rows.is_array() ? rows : Json::array()}});
    }));
}

} // namespace panelsim
