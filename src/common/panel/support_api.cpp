/*
 * Implements the support side of the panel client against two server dialects, covering invites,
 * commission, tickets, knowledge articles, gift cards, check-in, notices and traffic logs. A call
 * typically builds a body coroutine and hands it to route or panelroute::run with a fallback text;
 * the body sends its request, judges the answer and reads it into a model. Answers of the second
 * dialect are first reshaped by PpanelSupportAdapters into the primary dialect's JSON, so the same
 * fromJson readers serve both. Failures leave through panelroute::fail or refuse, with the
 * server's words or a localized text. Between calls the methods keep a notice cache and one
 * in-flight notice promise, both tied to a generation number.
 */
#include "common/panel/support_api.h"

#include "common/panel/panel_route.h"
#include "common/panel/ppanel_adapters.h"
#include "foundation/clock.h"
#include "foundation/errors.h"
#include "foundation/logging.h"
#include "l10n/l10n.h"
#include "models/panel_json.h"

#include <algorithm>
#include <vector>
#include <stdexcept>

namespace pa = PpanelAdapters;

namespace {

// An explicit null counts as absent, and a body that is not an object has no keys at all.
bool present(const Json &object, const char *key) { return object.is_object() && !json::at(object, key).is_null(); }
QString text(const Json &value) { return paneljson::textForm(value); }
// Strict on purpose of type: the number 1 or the text "true" is not true here, only a JSON boolean
// is.
bool isTrue(const Json &value) { return value.is_boolean() && value.get<bool>(); }

using panelroute::readRecord;
using panelroute::ReadTexts;

// Notice pages of the primary dialect: the most the server gives at once,
// and a bound against a server that never reaches its total.
constexpr int kNoticePageSize = 100;
// With 100 notices a page, 50 pages bound one fetch to 5000 notices.
constexpr int kNoticeMaxPages = 50;

// With statusTest false every status is accepted, so an error answer still reaches the caller,
// which can read the server's message from its body. With true the status check that
// RequestOptions::get sets up stays in force.
RequestOptions supportGet(const QString &path, bool statusTest)
{
    RequestOptions o = RequestOptions::get(path);
    if (!statusTest)
        o.acceptAllStatuses();
    return o;
}

// The writes to the second dialect in this file pass noRetry as true, because sending a ticket, a
// gift card or a withdrawal twice could act twice.
RequestOptions ppanelJson(const char *method, const QString &path, const Json &body, bool noRetry)
{
    RequestOptions o = noRetry ? PpanelHttp::mutatingJsonOptions(QString::fromLatin1(method), path)
                               : PpanelHttp::jsonOptions(QString::fromLatin1(method), path);
    o.setJsonBody(body);
    return o;
}

RequestOptions ppanelGet(const QString &path, QList<std::pair<QString, QString>> query = {})
{
    RequestOptions o = PpanelHttp::readOptions(QStringLiteral("GET"), path);
    // Assigning replaces the whole query, so an empty argument leaves whatever readOptions has put
    // there.
    if (!query.isEmpty())
        o.query = std::move(query);
    return o;
}

// Replaces the query of the options rather than adding to it; the options are taken by value, so
// the caller's own copy is untouched.
RequestOptions withQuery(RequestOptions o, QList<std::pair<QString, QString>> query)
{
    o.query = std::move(query);
    return o;
}


// Ticket writes: a boolean as it is; a number equal to zero false; else true.
bool ticketDataAsBool(const Json &data)
{
    if (data.is_boolean())
        return data.get<bool>();
    if (data.is_number())
        return data.get<double>() != 0.0;
    // Null, text, lists and objects all land here: a write that was not refused counts as done
    // unless the server says false or 0.
    return true;
}

// The second dialect's success: HTTP 200 and a succeeding envelope.
void requirePpanelOk(const HttpResponse &r, const QString &fallback)
{
    if (r.statusCode == 200 && r.data.is_object() && pa::isOkEnvelope(r.data))
        return;
    // The server's own message goes before the fallback, which is used only when the body holds no
    // failure message.
    panelroute::refuse(pa::failureMessage(r.data).value_or(fallback), r.data);
}

// A ticket read of either dialect: a refusal with its message, then the
// list (list) or the row of "data", else serverError.
Json ticketData(const HttpResponse &r, bool ppanel, bool list, const QString &serverError)
{
    // A message alone is not a refusal. It becomes one when "data" is null, or, in the second
    // dialect, when the envelope itself reports failure; a primary answer with both a message and
    // "data" goes on to be read.
    const auto error = ppanel ? pa::failureMessage(r.data) : ApiService::_apiErrorFromBody(r.data);
    if (error && (json::at(r.data, "data").is_null() || (ppanel && !pa::isOkEnvelope(r.data))))
        panelroute::refuse(*error, r.data);
    std::optional<Json> found;
    // Data is taken only from an HTTP 200 answer and only in the wanted shape: an array for a
    // list, an object for a single row. Anything else leaves found empty and ends in serverError
    // below.
    if (r.statusCode == 200 && r.data.is_object()) {
        const Json &data = json::at(r.data, "data");
        if (ppanel)
            found = list ? pa::listFromEnvelope(r.data) : pa::mapFromEnvelope(r.data);
        else if (list ? data.is_array() : data.is_object())
            found = data;
    }
    // The shape is tested again because the second dialect's rows come from the envelope helpers
    // and not from the typed check above. An empty array passes, so a user without tickets gets an
    // empty list and not an error.
    if (!found || !(list ? found->is_array() : found->is_object()))
        panelroute::refuse(serverError, r.data);
    return *found;
}

// Primary rows already have the shape Ticket::fromJson reads and pass through unchanged; only the
// second dialect's rows are converted.
Json legacyTicketRow(const Json &row, bool ppanel) { return ppanel ? PpanelSupportAdapters::ticketRowToLegacyJson(row) : row; }

// The gift-card answers' success: "data" true, or "status" "success" with HTTP 200.
bool dataIsTrue(const HttpResponse &r) { return isTrue(json::at(r.data, "data")); }
bool statusIsSuccess(const HttpResponse &r)
{
    // The type is tested before get, which throws when the value is not a string.
    const Json &status = json::at(r.data, "status");
    return r.statusCode == 200 && status.is_string() && status.get<std::string>() == "success";
}

} // namespace

// Runs a body only for a signed-in user. The bodies passed in capture their caller's locals by
// reference, so the caller has to stay suspended on the returned task until it ends; dropping the
// task or returning early would leave those references dangling. As the template is defined in
// this .cpp, other source files cannot instantiate it.
template <typename T>
QCoro::Task<T> SupportApi::route(QString notSignedIn, QString fallback, std::function<QCoro::Task<T>()> body,
                                 std::function<void(const std::exception_ptr &)> onFailure)
{
    // The token is tested before the body starts, so nothing is sent for a signed-out user and the
    // message is the caller's own, not the general fallback.
    if (!m_api._getToken())
        panelroute::fail(notSignedIn);
    auto run = panelroute::run<T>(std::move(fallback), std::move(body), std::move(onFailure));
    co_return co_await std::move(run);
}

QCoro::Task<HttpResponse> SupportApi::send(RequestOptions options)
{
    auto s = m_api.http().send(std::move(options));
    HttpResponse r = co_await std::move(s);
    // The second dialect reports a lost session inside the body, so it is looked for here, before
    // a caller can take that answer for an ordinary refusal or an empty result.
    if (m_api._isPpanel())
        panelroute::failOnLostSession(r.data);
    co_return r;
}

// Callers build the requests of both dialects and one is thrown away, so building a request must
// have no effect of its own.
QCoro::Task<HttpResponse> SupportApi::sendFor(RequestOptions ppanel, RequestOptions primary)
{
    auto s = send(m_api._isPpanel() ? std::move(ppanel) : std::move(primary));
    co_return co_await std::move(s);
}

QCoro::Task<Json> SupportApi::ppanelUserInfo()
{
    auto s = send(ppanelGet(QStringLiteral("public/user/info")));
    const HttpResponse r = co_await std::move(s);
    // A wrong status, a body that is no object and an envelope without a map all end in the same
    // localized failure. Callers can therefore rely on getting a row, though not on any field in
    // it.
    const auto data = (r.statusCode == 200 && r.data.is_object()) ? pa::mapFromEnvelope(r.data) : std::nullopt;
    if (!data)
        panelroute::fail(appLocalizations().getUserInfoFailedServerError());
    Json out = *data;
    co_return out;
}

// Shared path of the ticket writes. In the second dialect the result is true or an exception; a
// plain false can come only from the primary dialect, whose "data" is turned into a boolean.
QCoro::Task<bool> SupportApi::write(RequestOptions ppanel, RequestOptions primary, QString serverError, bool strictMessage)
{
    // Noted before the await, so the answer is judged by the rules of the dialect the request was
    // made for, even if the panel changes while it is under way.
    const bool second = m_api._isPpanel();
    auto s = sendFor(std::move(ppanel), std::move(primary));
    const HttpResponse r = co_await std::move(s);
    if (second) {
        requirePpanelOk(r, serverError);
        co_return true;
    }
    // strictMessage matters only on this primary path; the second dialect is judged by its
    // envelope alone.
    co_return ticketDataAsBool(panelroute::judgeWrite(r, strictMessage, serverError));
}

// Both dialects get the same path ending and the same JSON body with one field, and the same
// succeeded test judges either answer. The callers differ only in path, field name and test.
QCoro::Task<bool> SupportApi::redeem(QString path, const char *field, QString code, bool (*succeeded)(const HttpResponse &))
{
    const auto &l10n = appLocalizations();
    auto body = [&]() -> QCoro::Task<bool> {
        RequestOptions primary = RequestOptions::post(QStringLiteral("/user/") + path);
        primary.setJsonBody(Json{{field, code.toStdString()}});
        auto s = sendFor(ppanelJson("POST", QStringLiteral("public/user/") + path, Json{{field, code.toStdString()}}, true), primary);
        const HttpResponse r = co_await std::move(s);
        if (!r.data.is_object())
            panelroute::fail(l10n.redeemGiftCardFailed());
        // A refusal shows the server's "message" when there is one. The status is not looked at
        // here, so a succeeded function that cares about it must test it itself, as
        // statusIsSuccess does.
        if (!succeeded(r))
            panelroute::fail(present(r.data, "message") ? text(panelroute::bodyMessage(r.data)) : l10n.redeemGiftCardFailed());
        co_return true;
    };
    auto run = route<bool>(l10n.notLoggedInCannotRedeemGiftCard(), l10n.redeemGiftCardFailed(), body);
    co_return co_await std::move(run);
}

// ---------------------------------------------------------------- invites

QCoro::Task<InviteCodeResponse> SupportApi::fetchInviteCodes()
{
    // The primary dialect answers with codes and statistics in one read. The second needs up to
    // three: the user row, which must succeed, the affiliate counts, which may be missing, and the
    // site configuration, which may fail altogether. inviteJson then joins them into the primary
    // shape.
    const auto &l10n = appLocalizations();
    const ReadTexts texts{l10n.getInviteCodeFailed(), l10n.getInviteCodeFailedEmptyResponse(), l10n.getInviteCodeFailedFormatError(),
                          l10n.getInviteCodeFailedEmptyData()};
    auto body = [&]() -> QCoro::Task<InviteCodeResponse> {
        if (!m_api._isPpanel()) {
            auto s = send(supportGet(QStringLiteral("/user/invite/fetch"), false));
            const Json data = panelroute::primaryData(co_await std::move(s), texts);
            if (!data.is_object())
                panelroute::fail(texts.notObject);
            // contains tests only for the key, so a null "codes" or "stat" passes this point and
            // is left to fromJson.
            if (!data.contains("codes") || !data.contains("stat"))
                panelroute::fail(l10n.getInviteCodeFailedMissingFields());
            co_return readRecord(texts.failed, [&] { return InviteCodeResponse::fromJson(data); });
        }
        auto u = ppanelUserInfo();
        const Json user = co_await std::move(u);
        auto a = send(ppanelGet(QStringLiteral("public/user/affiliate/count")));
        const HttpResponse ar = co_await std::move(a);
        Json affiliate;
        // A 200 answer without a usable map leaves affiliate null, and a failed status stops the
        // call only when the body says why. Otherwise the invite code is still shown, with the
        // counts read as 0.
        if (ar.statusCode == 200) {
            affiliate = pa::mapFromEnvelope(ar.data).value_or(Json());
        } else if (const auto msg = pa::failureMessage(ar.data)) {
            panelroute::fail(*msg);
        }
        Json site;
        // The site configuration only supplies a referral percentage for a user who has none of
        // their own. Its failure is swallowed so that it cannot hide the invite code; site then
        // stays null.
        try {
            auto s = m_api.ppanelHttp().loadSiteConfigForWithdraw();
            site = co_await std::move(s);
        } catch (...) {
        }
        const Json legacy = PpanelSupportAdapters::inviteJson(user, affiliate, site);
        co_return readRecord(texts.failed, [&] { return InviteCodeResponse::fromJson(legacy); });
    };
    auto run = route<InviteCodeResponse>(l10n.notLoggedInCannotGetInviteCode(), texts.failed, body);
    co_return co_await std::move(run);
}

QCoro::Task<> SupportApi::createInviteCode()
{
    // The body's boolean is dropped at the end: a caller learns of failure only through the
    // exception.
    const auto &l10n = appLocalizations();
    auto body = [&]() -> QCoro::Task<bool> {
        if (m_api._isPpanel()) {
            // One fixed code per user: nothing is created, the code is looked up.
            auto u = ppanelUserInfo();
            const Json user = co_await std::move(u);
            const Json &code = json::at(user, "refer_code");
            if (code.is_null() || text(code).trimmed().isEmpty())
                panelroute::fail(l10n.createInviteCodeFailed());
            co_return true;
        }
        // This GET creates a code on the server, so it is marked as never to be replayed, like a
        // write.
        auto s = send(panelroute::neverReplayed(supportGet(QStringLiteral("/user/invite/save"), false)));
        const HttpResponse r = co_await std::move(s);
        const bool hasMessage = present(r.data, "message");
        // The checks run from the outside in: status, body, "data" missing, "data" not true. The
        // server's message wins where there is one: a 500 with a message shows that message, a 500
        // without one shows the text with the status number.
        if (r.statusCode != 200)
            panelroute::fail(hasMessage ? text(panelroute::bodyMessage(r.data)) : l10n.serverErrorWithStatus(r.statusCode));
        if (!r.data.is_object())
            panelroute::fail(l10n.createInviteCodeFailedEmptyResponse());
        const Json &data = json::at(r.data, "data");
        if (data.is_null())
            panelroute::fail(hasMessage ? text(panelroute::bodyMessage(r.data)) : l10n.createInviteCodeFailedInvalidResponse());
        // Only the boolean true is success; 1 or an object with the new code would be reported as
        // a failure.
        if (!isTrue(data))
            panelroute::fail(hasMessage ? text(panelroute::bodyMessage(r.data)) : l10n.createInviteCodeFailed());
        co_return true;
    };
    auto run = route<bool>(l10n.notLoggedInCannotCreateInviteCode(), l10n.createInviteCodeFailed(), body);
    co_await std::move(run);
}

QCoro::Task<CommissionRecordsResponse> SupportApi::fetchCommissionDetails()
{
    const auto &l10n = appLocalizations();
    auto body = [&]() -> QCoro::Task<CommissionRecordsResponse> {
        const bool ppanel = m_api._isPpanel();
        // The second dialect is asked for its first page only, so at most 50 records are
        // requested; the total in the answer may be larger.
        auto s = sendFor(ppanelGet(QStringLiteral("public/user/commission_log"), {{QStringLiteral("page"), QStringLiteral("1")}, {QStringLiteral("size"), QStringLiteral("50")}}),
                         supportGet(QStringLiteral("/user/invite/details"), false));
        const HttpResponse r = co_await std::move(s);
        panelroute::requireBody(r, {l10n.getCommissionFailed(), l10n.getCommissionFailedEmptyResponse(), l10n.getCommissionFailed(), {}});
        panelroute::failOnBareMessage(r.data);
        // The reader gets the whole answer and not just "data", because "total" stands beside it.
        // commissionJson therefore builds the same two keys.
        const Json answer = ppanel ? PpanelSupportAdapters::commissionJson(r.data) : r.data;
        co_return readRecord(l10n.getCommissionFailed(), [&] { return CommissionRecordsResponse::fromJson(answer); });
    };
    auto run = route<CommissionRecordsResponse>(l10n.notLoggedInCannotGetCommission(), l10n.getCommissionFailed(), body);
    co_return co_await std::move(run);
}

QCoro::Task<Json> SupportApi::fetchWithdrawConfig()
{
    const auto &l10n = appLocalizations();
    auto body = [&]() -> QCoro::Task<Json> {
        // The second dialect has no route of its own for this: the settings are picked out of the
        // site configuration by withdrawConfig, which also works when no methods are listed.
        if (m_api._isPpanel()) {
            auto s = m_api.ppanelHttp().loadSiteConfigForWithdraw();
            const Json site = co_await std::move(s);
            co_return PpanelSupportAdapters::withdrawConfig(site);
        }
        RequestOptions o = supportGet(QStringLiteral("/user/comm/config"), false);
        o.setHeader("Content-Type", "application/x-www-form-urlencoded");
        auto s = send(o);
        const HttpResponse r = co_await std::move(s);
        const Json &data = json::at(r.data, "data");
        // Tested before the shape checks, so the server's own explanation is not covered by the
        // general format or server error.
        panelroute::failOnBareMessage(r.data);
        if (r.statusCode != 200 || !r.data.is_object() || data.is_null())
            panelroute::fail(l10n.getWithdrawConfigFailedServerError());
        if (!data.is_object())
            panelroute::fail(l10n.getWithdrawConfigFailedFormatError());
        co_return data;
    };
    auto run = route<Json>(l10n.notLoggedInCannotGetWithdrawConfig(), l10n.getWithdrawConfigFailed(), body);
    co_return co_await std::move(run);
}

QCoro::Task<bool> SupportApi::submitWithdraw(QString account, QString method)
{
    // The primary dialect gets the account and the method as two form fields and no amount. The
    // second wants an amount and one text, so the balance is read first and the whole of it is
    // requested.
    const auto &l10n = appLocalizations();
    auto body = [&]() -> QCoro::Task<bool> {
        if (!m_api._isPpanel()) {
            auto s = send(panelroute::formPost(QStringLiteral("/user/ticket/withdraw"),
                                               {{QStringLiteral("withdraw_account"), account}, {QStringLiteral("withdraw_method"), method}}));
            co_return panelroute::dataAsBool(panelroute::judgeWrite(co_await std::move(s), false, l10n.submitWithdrawFailedServerError()));
        }
        auto u = ppanelUserInfo();
        const Json user = co_await std::move(u);
        // The first of the two names that is not null is used: with "commission" null and
        // "commission_balance" 1250 the request is for 1250. A missing or unreadable balance
        // becomes 0 and is refused below without sending anything.
        const qint64 amount = pa::ni(paneljson::firstNonNull(user, {"commission", "commission_balance"})).value_or(0);
        if (amount < 1)
            panelroute::fail(l10n.withdrawFailed());
        // the server takes free text: the method before the account when one was chosen
        const QString content = method.trimmed().isEmpty() ? account : method + QStringLiteral(": ") + account;
        auto s = send(ppanelJson("POST", QStringLiteral("public/user/commission_withdraw"),
                                 Json{{"amount", amount}, {"content", content.toStdString()}}, true));
        requirePpanelOk(co_await std::move(s), l10n.submitWithdrawFailedServerError());
        co_return true;
    };
    // Any transport failure is the plain request failure.
    auto transport = [&l10n](const std::exception_ptr &failed) {
        // The stored exception is rethrown only to learn its type. The fail in the first handler
        // leaves the function, since a sibling handler does not catch it; any other type is
        // swallowed here, and the handler returns normally, leaving that failure to
        // panelroute::run.
        try {
            std::rethrow_exception(failed);
        } catch (const PanelHttpError &) {
            panelroute::fail(l10n.getApiRequestFailed());
        } catch (...) {
        }
    };
    auto run = route<bool>(l10n.notLoggedInCannotSubmitWithdraw(), l10n.submitWithdrawFailed(), body, transport);
    co_return co_await std::move(run);
}

QCoro::Task<bool> SupportApi::transferCommission(qint64 amountCents)
{
    const auto &l10n = appLocalizations();
    auto body = [&]() -> QCoro::Task<bool> {
        // The second dialect's server has no transfer: its withdraw route only
        // files a request for an administrator and credits nothing. Nothing is
        // sent, and nothing is reported as moved.
        if (m_api._isPpanel())
            panelroute::fail(l10n.transferCommissionFailedServerError());
        auto s = send(panelroute::formPost(QStringLiteral("/user/transfer"), {{QStringLiteral("transfer_amount"), QString::number(amountCents)}}));
        // A judged answer may still be false. That is returned as false without an exception, and
        // the success line is logged only when the money moved.
        const bool moved = panelroute::dataAsBool(panelroute::judgeWrite(co_await std::move(s), false, l10n.transferCommissionFailedServerError()));
        if (moved)
            commonPrint().log(QStringLiteral("划转佣金成功"));
        co_return moved;
    };
    auto run = route<bool>(l10n.notLoggedInCannotTransfer(), l10n.transferCommissionFailed(), body);
    co_return co_await std::move(run);
}

// ---------------------------------------------------------------- tickets

QString SupportApi::ticketStatusText(qint64 status)
{
    // These are the primary dialect's numbers. Tickets of the second dialect have been through
    // legacyTicketStatus by then, so its own 3 and 4 must not be added here.
    const auto &l10n = appLocalizations();
    switch (status) {
    case 0: return l10n.ticketStatusPending();
    case 1: return l10n.ticketStatusClosed();
    case 2: return l10n.ticketStatusProcessed();
    default: return l10n.unknown();
    }
}

QString SupportApi::ticketLevelText(qint64 level)
{
    // The second dialect is never sent a level when a ticket is created, and a row without one is
    // converted to 0, which reads as low.
    const auto &l10n = appLocalizations();
    switch (level) {
    case 0: return l10n.low();
    case 1: return l10n.medium();
    case 2: return l10n.high();
    default: return l10n.unknown();
    }
}

QCoro::Task<QList<Ticket>> SupportApi::fetchTickets()
{
    const auto &l10n = appLocalizations();
    auto body = [&]() -> QCoro::Task<QList<Ticket>> {
        const bool ppanel = m_api._isPpanel();
        // The second dialect is read as a single page of 100. The primary request keeps its status
        // test, so a failing status is an error of the HTTP layer and not a body to judge here.
        auto s = sendFor(ppanelGet(QStringLiteral("public/ticket/list"), {{QStringLiteral("page"), QStringLiteral("1")}, {QStringLiteral("size"), QStringLiteral("100")}}),
                         supportGet(QStringLiteral("/user/ticket/fetch"), true));
        const Json list = ticketData(co_await std::move(s), ppanel, true, l10n.getTicketListFailedServerError());
        // A row that is not an object is skipped, so one bad entry does not cost the user the
        // whole list.
        co_return readRecord(l10n.getTicketListFailed(), [&] {
            QList<Ticket> tickets;
            for (const Json &item : list)
                if (item.is_object())
                    tickets.push_back(Ticket::fromJson(legacyTicketRow(item, ppanel)));
            return tickets;
        });
    };
    auto run = route<QList<Ticket>>(l10n.notLoggedInCannotGetTicketList(), l10n.getTicketListFailed(), body);
    co_return co_await std::move(run);
}

QCoro::Task<Ticket> SupportApi::fetchTicketDetail(qint64 id)
{
    const auto &l10n = appLocalizations();
    auto body = [&]() -> QCoro::Task<Ticket> {
        const bool ppanel = m_api._isPpanel();
        const QList<std::pair<QString, QString>> query{{QStringLiteral("id"), QString::number(id)}};
        // In the primary dialect the list and the single ticket share one path, and the id in the
        // query selects the ticket; this is why ticketData is told below to expect an object and
        // not a list.
        auto s = sendFor(ppanelGet(QStringLiteral("public/ticket/detail"), query), withQuery(supportGet(QStringLiteral("/user/ticket/fetch"), true), query));
        const Json row = ticketData(co_await std::move(s), ppanel, false, l10n.getTicketDetailFailedServerError());
        co_return readRecord(l10n.getTicketDetailFailed(), [&] { return Ticket::fromJson(legacyTicketRow(row, ppanel)); });
    };
    auto run = route<Ticket>(l10n.notLoggedInCannotGetTicketDetail(), l10n.getTicketDetailFailed(), body);
    co_return co_await std::move(run);
}

QCoro::Task<bool> SupportApi::createTicket(QString subject, qint64 level, QString message)
{
    const auto &l10n = appLocalizations();
    // The lambda is not a coroutine itself: it returns the task made by write. The level goes only
    // to the primary server, as the second dialect's request has no field for it.
    auto body = [&] {
        return write(ppanelJson("POST", QStringLiteral("public/ticket/"), Json{{"title", subject.toStdString()}, {"description", message.toStdString()}}, true),
                     panelroute::formPost(QStringLiteral("/user/ticket/save"),
                                          {{QStringLiteral("subject"), subject}, {QStringLiteral("level"), QString::number(level)}, {QStringLiteral("message"), message}}),
                     l10n.createTicketFailedServerError(), true);
    };
    auto run = route<bool>(l10n.notLoggedInCannotCreateTicket(), l10n.createTicketFailed(), body);
    co_return co_await std::move(run);
}

QCoro::Task<bool> SupportApi::replyTicket(qint64 id, QString message)
{
    const auto &l10n = appLocalizations();
    auto body = [&] {
        // The author is sent as "user", one of the names followIsFromUser recognises, so a reply
        // the server stores that way reads back as the user's own. The id is a number in the JSON
        // body but text in the form.
        return write(ppanelJson("POST", QStringLiteral("public/ticket/follow"), Json{{"ticket_id", id}, {"from", "user"}, {"type", 0}, {"content", message.toStdString()}}, true),
                     panelroute::formPost(QStringLiteral("/user/ticket/reply"), {{QStringLiteral("id"), QString::number(id)}, {QStringLiteral("message"), message}}),
                     l10n.replyTicketFailedServerError(), true);
    };
    auto run = route<bool>(l10n.notLoggedInCannotReplyTicket(), l10n.replyTicketFailed(), body);
    co_return co_await std::move(run);
}

QCoro::Task<bool> SupportApi::closeTicket(qint64 id)
{
    const auto &l10n = appLocalizations();
    // 4 is the second dialect's closed state.
    auto body = [&] {
        // Creating and closing share this path and differ by method, POST or PUT. Read back,
        // status 4 becomes 1 through legacyTicketStatus, which ticketStatusText shows as closed.
        return write(ppanelJson("PUT", QStringLiteral("public/ticket/"), Json{{"id", id}, {"status", 4}}, true),
                     panelroute::formPost(QStringLiteral("/user/ticket/close"), {{QStringLiteral("id"), QString::number(id)}}),
                     l10n.closeTicketFailedServerError(), false);
    };
    auto run = route<bool>(l10n.notLoggedInCannotCloseTicket(), l10n.closeTicketFailed(), body);
    co_return co_await std::move(run);
}

// ---------------------------------------------------------------- knowledge

QCoro::Task<KnowledgeListResponse> SupportApi::fetchKnowledgeList(QString language)
{
    // Goes through panelroute::run and not route, because the second dialect's list is requested
    // without asking for a token first. The primary branch makes the token test itself. The
    // language is sent to the primary server only.
    const auto &l10n = appLocalizations();
    const ReadTexts texts{l10n.getKnowledgeListFailed(), l10n.getKnowledgeListFailedEmptyResponse(), l10n.getKnowledgeListFailedFormatError(),
                          l10n.getKnowledgeListFailedEmptyData()};
    auto body = [&]() -> QCoro::Task<KnowledgeListResponse> {
        Json data;
        if (m_api._isPpanel()) {
            auto s = send(ppanelGet(QStringLiteral("public/document/list")));
            const HttpResponse r = co_await std::move(s);
            panelroute::requireBody(r, texts);
            // An envelope without a map may still be a good one holding a plain list, so it is
            // refused here only when it also carries a failure message.
            if (!pa::mapFromEnvelope(r.data))
                if (const auto msg = pa::failureMessage(r.data))
                    panelroute::refuse(*msg, r.data);
            // a refused envelope is never an empty list
            if (!pa::isOkEnvelope(r.data))
                panelroute::refuse(texts.notObject, r.data);
            data = PpanelSupportAdapters::documentsEnvelopeToLegacyKnowledgeData(r.data);
        } else {
            if (!m_api._getToken())
                panelroute::fail(l10n.notLoggedInCannotGetKnowledgeList());
            auto s = send(withQuery(supportGet(QStringLiteral("/user/knowledge/fetch"), false), {{QStringLiteral("language"), language}}));
            data = panelroute::primaryData(co_await std::move(s), texts);
            // Articles are expected as an object keyed by category. An array has no categories and
            // is read as no articles, so [] gives an empty list and not a format error.
            if (data.is_array())
                data = Json::object();
            if (!data.is_object())
                panelroute::fail(texts.notObject);
        }
        // Both branches leave bare data, so it is wrapped again under "data", the form in which
        // fromJson reads an answer.
        co_return readRecord(texts.failed, [&] { return KnowledgeListResponse::fromJson(Json{{"data", data}}); });
    };
    auto run = panelroute::run<KnowledgeListResponse>(texts.failed, body);
    co_return co_await std::move(run);
}

QCoro::Task<KnowledgeDetailResponse> SupportApi::fetchKnowledgeDetail(qint64 id, QString language)
{
    const auto &l10n = appLocalizations();
    const ReadTexts texts{l10n.getKnowledgeDetailFailed(), l10n.getKnowledgeDetailFailedEmptyResponse(), l10n.getKnowledgeDetailFailedFormatError(),
                          l10n.getKnowledgeDetailFailedEmptyData()};
    auto body = [&]() -> QCoro::Task<KnowledgeDetailResponse> {
        Json data;
        if (m_api._isPpanel()) {
            // The second dialect's ids start at 1 here; a smaller one is answered as empty without
            // a request.
            if (id < 1)
                panelroute::fail(texts.emptyData);
            auto s = send(ppanelGet(QStringLiteral("public/document/detail"), {{QStringLiteral("id"), QString::number(id)}}));
            const HttpResponse r = co_await std::move(s);
            panelroute::requireBody(r, texts);
            const auto doc = pa::mapFromEnvelope(r.data);
            // Unlike in the list, "show" counts here: a document that has the key with a false
            // value is treated as not found. One without the key is let through.
            if (!doc || (doc->contains("show") && !pa::truthy(json::at(*doc, "show"))))
                panelroute::refuse(pa::failureMessage(r.data).value_or(texts.emptyData), r.data);
            // The request named no language, so the one passed in merely labels the converted
            // article.
            data = PpanelSupportAdapters::documentToLegacyKnowledgeDetail(*doc, language);
        } else {
            if (!m_api._getToken())
                panelroute::fail(l10n.notLoggedInCannotGetKnowledgeDetail());
            auto s = send(withQuery(supportGet(QStringLiteral("/user/knowledge/fetch"), false),
                                    {{QStringLiteral("id"), QString::number(id)}, {QStringLiteral("language"), language}}));
            data = panelroute::primaryData(co_await std::move(s), texts);
            if (!data.is_object())
                panelroute::fail(texts.notObject);
        }
        co_return readRecord(texts.failed, [&] { return KnowledgeDetailResponse::fromJson(Json{{"data", data}}); });
    };
    auto run = panelroute::run<KnowledgeDetailResponse>(texts.failed, body);
    co_return co_await std::move(run);
}

// ---------------------------------------------------------------- gift cards, check-in

QCoro::Task<bool> SupportApi::redeemGiftCard(QString code)
{
    // Success here is {"data": true}. The other gift-card route uses another field name and wants
    // "status" to be "success", so the two tests cannot be swapped.
    auto run = redeem(QStringLiteral("redeemgiftcard"), "giftcard", std::move(code), dataIsTrue);
    co_return co_await std::move(run);
}

QCoro::Task<bool> SupportApi::redeemXboardGiftCard(QString code)
{
    auto run = redeem(QStringLiteral("gift-card/redeem"), "code", std::move(code), statusIsSuccess);
    co_return co_await std::move(run);
}

QCoro::Task<QString> SupportApi::checkIn()
{
    const auto &l10n = appLocalizations();
    auto body = [&]() -> QCoro::Task<QString> {
        // A second check-in may count twice or be refused: never replayed.
        auto s = sendFor(panelroute::neverReplayed(ppanelGet(QStringLiteral("public/user/checkin"))), panelroute::neverReplayed(supportGet(QStringLiteral("/user/checkin"), true)));
        const HttpResponse r = co_await std::move(s);
        if (!r.data.is_object())
            panelroute::fail(l10n.checkinFailed());
        const Json &message = json::at(r.data, "message");
        // Only null or text is acceptable as "message"; a number or an object is reported as a
        // failure, not turned into text.
        if (!message.is_null() && !message.is_string())
            panelroute::fail(l10n.checkinFailed() + QStringLiteral(": \"message\" is not a text"));
        // A message that is not empty is the result itself, whatever "data" holds. "data" is asked
        // only without one: {"message": "", "data": true} gives the localized success text.
        if (message.is_string() && !message.get<std::string>().empty())
            co_return text(message);
        if (!isTrue(json::at(r.data, "data")))
            panelroute::fail(l10n.checkinFailed());
        co_return l10n.checkinSuccess();
    };
    auto run = route<QString>(l10n.pleaseLogin(), l10n.checkinFailed(), body);
    co_return co_await std::move(run);
}

// ---------------------------------------------------------------- notices

QCoro::Task<QList<Json>> SupportApi::fetchNotices(bool forceRefresh)
{
    // Packs two counters into one key, the session in the upper half and the notices in the lower:
    // session 2 with notices 3 gives 8589934595. A change of either makes the cache and a running
    // request stale. The keys stay distinct while the notices counter is below 2^32.
    const quint64 generation = m_api.noticesGeneration() ^ (m_api.sessionGeneration() << 32);
    const qint64 now = Clock::instance().nowMs();
    if (!forceRefresh && m_noticeCache && m_noticeCacheGeneration == generation && now - m_noticeCacheAtMs < kNoticeCacheMs) {
        QList<Json> copy = *m_noticeCache;
        co_return copy;
    }
    // A forced refresh also joins a request that is under way, since that one is already fetching
    // anew. One begun under another generation is not joined.
    if (m_noticeInFlight && m_noticeInFlightGeneration == generation) {
        // A copy is awaited because the member is reset when the fetch ends, while this caller is
        // still waiting on it.
        const Promise<QList<Json>> shared = *m_noticeInFlight;
        QList<Json> out = co_await shared;
        co_return out;
    }
    Promise<QList<Json>> promise;
    // Stored before the first await, with nothing suspended since the test above, so a second
    // caller cannot slip in and start a request of its own.
    m_noticeInFlight = promise;
    m_noticeInFlightGeneration = generation;
    std::optional<QList<Json>> result;
    std::exception_ptr failed;
    // The failure is kept and not passed on at once, because the in-flight slot has to be cleared
    // and the waiting callers told first.
    try {
        auto run = performFetchNotices();
        result = co_await std::move(run);
    } catch (...) {
        failed = std::current_exception();
    }
    // If the session or the notices changed during the fetch, the list still goes to those who
    // asked for it but is not cached for later callers.
    const bool current = (m_api.noticesGeneration() ^ (m_api.sessionGeneration() << 32)) == generation;
    if (result && current) {
        m_noticeCache = *result;
        m_noticeCacheAtMs = Clock::instance().nowMs();
        m_noticeCacheGeneration = generation;
    }
    // The slot may by now hold the promise of a newer generation, which must stay. Clearing comes
    // before the promise is settled, so a waiter that retries at once starts a new request and
    // does not join the finished one.
    if (m_noticeInFlight && m_noticeInFlightGeneration == generation)
        m_noticeInFlight.reset();
    if (failed) {
        promise.fail(failed);
        std::rethrow_exception(failed);
    }
    // Without a failure the result is set, so it can be read here; the waiters and this caller get
    // the same list.
    promise.complete(*result);
    co_return *result;
}

QCoro::Task<QList<Json>> SupportApi::performFetchNotices()
{
    const auto &l10n = appLocalizations();
    auto body = [&]() -> QCoro::Task<QList<Json>> {
        if (!m_api._getToken())
            panelroute::fail(l10n.notLoggedInCannotGetNotice());
        QList<Json> list;
        if (m_api._isPpanel()) {
            // The second dialect's notices come from a function supplied from outside; while none
            // is set, the call fails with the general notice text.
            if (!m_ppanelNotices)
                panelroute::fail(l10n.getNoticeFailed());
            auto read = m_ppanelNotices();
            list = co_await std::move(read);
            co_return list;
        }
        // The server pages its notices (5 a page unless asked, at most
        // 100): read page after page until "total" are in.
        for (int page = 1; page <= kNoticeMaxPages; ++page) {
            RequestOptions o = RequestOptions::get(QStringLiteral("/user/notice/fetch"));
            // Statuses below 500 are let through so that a 404 can end the paging and a refusal's
            // message can be read; 5xx answers fail in the HTTP layer.
            o.validateStatus = [](int status) { return status < 500; };
            o.query = {{QStringLiteral("current"), QString::number(page)}, {QStringLiteral("pageSize"), QString::number(kNoticePageSize)}};
            auto s = send(o);
            const HttpResponse r = co_await std::move(s);
            // A 404 ends the reading without an error: on the first page it means no notices,
            // later it keeps those already read.
            if (r.statusCode == 404)
                break;
            if (!r.data.is_object())
                panelroute::fail(l10n.getNoticeFailedServerError());
            const Json &data = json::at(r.data, "data");
            panelroute::failOnBareMessage(r.data);
            if (r.statusCode != 200 || !data.is_array())
                panelroute::fail(l10n.getNoticeFailedServerError());
            // Stricter than the ticket list: one entry that is not an object fails the whole
            // fetch.
            for (const Json &item : data) {
                if (!item.is_object())
                    panelroute::fail(l10n.getNoticeFailed() + QStringLiteral(": a notice is not an object"));
                list.push_back(item);
            }
            // Items are counted, not pages, so a server that gives fewer than asked is still read
            // to the end. With a total of 230 the list grows to 100, 200 and 230 and stops after
            // page 3. An empty page or a missing total stops at once, so the loop cannot keep
            // asking for nothing.
            const auto total = pa::ni(json::at(r.data, "total"));
            if (data.empty() || !total || list.size() >= *total)
                break;
        }
        co_return list;
    };
    auto run = panelroute::run<QList<Json>>(l10n.getNoticeFailed(), body);
    co_return co_await std::move(run);
}

// ---------------------------------------------------------------- traffic

QCoro::Task<QList<TrafficLog>> SupportApi::fetchTrafficLogs()
{
    const auto &l10n = appLocalizations();
    auto body = [&]() -> QCoro::Task<QList<TrafficLog>> {
        QList<TrafficLog> logs;
        // The second dialect's servers keep no per-user traffic statistics
        // (the entry is not offered there): an empty log, without a request
        // that could only fail.
        if (m_api._isPpanel())
            co_return logs;
        RequestOptions o = RequestOptions::get(QStringLiteral("/user/stat/getTrafficLog"));
        o.validateStatus = [](int status) { return status < 500; };
        auto s = send(o);
        const HttpResponse r = co_await std::move(s);
        const Json &data = json::at(r.data, "data");
        // Three outcomes: a list is read row by row, skipping what is not an object; other "data"
        // that is not null is a format error; no "data" gives the server's message or the general
        // text. The time zone is handed on to the row reader.
        if (r.data.is_object() && data.is_array()) {
            for (const Json &row : data)
                if (row.is_object())
                    logs.push_back(TrafficLog::fromJson(row, m_zone));
        } else if (r.data.is_object() && !data.is_null()) {
            panelroute::fail(l10n.getTrafficLogFailed() + QStringLiteral(": \"data\" is not a list"));
        } else {
            panelroute::fail(ApiService::_apiErrorFromBody(r.data).value_or(l10n.getTrafficLogFailed()));
        }
        co_return logs;
    };
    auto run = route<QList<TrafficLog>>(l10n.notLoggedInCannotGetTrafficLog(), l10n.getTrafficLogFailed(), body);
    co_return co_await std::move(run);
}

// ---------------------------------------------------------------- second-dialect conversions

namespace PpanelSupportAdapters {

namespace {

// A missing, null or unreadable number becomes 0, so 0 cannot be told from "not sent". Where that
// difference matters, optionalInt is used.
qint64 niOr0(const Json &row, const char *key) { return pa::ni(json::at(row, key)).value_or(0); }

Json optionalInt(const Json &row, const char *key)
{
    const auto v = pa::ni(json::at(row, key));
    // Null is kept in place of 0, so a missing time or sort value is not taken for a real one.
    return v ? Json(*v) : Json();
}

// Category of documents without a usable tag; it is also the key under which they are grouped.
const QString kDefaultCategory = QString::fromUtf8("默认");

} // namespace

qint64 legacyTicketStatus(qint64 status)
{
    // 3 becomes 2 (processed), 4 and above become 1 (closed), and the rest, such as 1 and 2,
    // become 0 (pending). The input must be the server's raw value: converting twice would turn 4
    // into 1 and then into 0.
    if (status == 3)
        return 2;
    if (status >= 4)
        return 1;
    return 0;
}

bool followIsFromUser(const Json &follow)
{
    // "from" names the author ("User", or "System" for what staff write);
    // "type" is the kind of content (1 text, 2 image), not the author
    const Json &from = json::at(follow, "from");
    // Spaces and case do not matter: " User " matches "user".
    const QString f = from.is_null() ? QString() : text(from).trimmed().toLower();
    if (f == QLatin1String("user") || f == QLatin1String("customer") || f == QLatin1String("client"))
        return true;
    // Any other name counts as support, so a new name for staff needs no change here.
    if (!f.isEmpty())
        return false;
    // Reached only when "from" is missing, null or blank. A type of 0 or 1 is then taken as the
    // user's; another type, or none, as support's.
    const auto type = pa::ni(json::at(follow, "type"));
    return type && (*type == 0 || *type == 1);
}

qint64 inferTicketReplyStatus(const Json &row)
{
    const qint64 status = niOr0(row, "status");
    // Processed and closed tickets never show a waiting reply, whatever their messages say.
    if (legacyTicketStatus(status) != 0)
        return 0;
    // 2: the server waits for the user, i.e. support has answered
    if (status == 2)
        return 1;
    const Json &follow = json::at(row, "follow");
    if (!follow.is_array())
        return 0;
    // Read from the end, so the last row that is an object decides: after a user's row, one from
    // "System" gives 1. This relies on the server listing the rows oldest first.
    for (auto it = follow.rbegin(); it != follow.rend(); ++it)
        if (it->is_object())
            return followIsFromUser(*it) ? 0 : 1;
    return 0;
}

Json followRowToLegacyMessage(const Json &follow, qint64 ticketId, qint64 userId)
{
    const Json &content = json::at(follow, "content");
    // Each message carries the ticket owner's id, staff replies too; only "is_me" tells the two
    // sides apart. A row without its own ticket id takes the parent's, and a missing "updated_at"
    // falls back to "created_at", then to 0.
    return Json{{"id", niOr0(follow, "id")},
                {"user_id", userId},
                {"ticket_id", pa::ni(json::at(follow, "ticket_id")).value_or(ticketId)},
                {"message", content.is_null() ? std::string() : text(content).toStdString()},
                {"created_at", niOr0(follow, "created_at")},
                {"updated_at", pa::ni(paneljson::firstNonNull(follow, {"updated_at", "created_at"})).value_or(0)},
                {"is_me", followIsFromUser(follow)}};
}

Json ticketRowToLegacyJson(const Json &row)
{
    const qint64 t = niOr0(row, "id");
    const qint64 u = niOr0(row, "user_id");
    const qint64 c = niOr0(row, "created_at");
    Json messages = Json::array();
    const Json &description = json::at(row, "description");
    // The second dialect keeps the opening text on the ticket itself. It becomes the first
    // message, with id 0 and the ticket's creation time, ahead of the replies; a blank one adds no
    // message.
    if (!description.is_null() && !text(description).trimmed().isEmpty())
        messages.push_back(Json{{"id", 0}, {"user_id", u}, {"ticket_id", t}, {"message", text(description).toStdString()},
                                {"created_at", c}, {"updated_at", c}, {"is_me", true}});
    const Json &follow = json::at(row, "follow");
    if (follow.is_array())
        for (const Json &item : follow)
            if (item.is_object())
                messages.push_back(followRowToLegacyMessage(item, t, u));
    const Json &subject = paneljson::firstNonNull(row, {"title", "subject"});
    // Both "status" and "reply_status" are worked out from the raw row, because
    // inferTicketReplyStatus tests the server's own numbers. The "message" key holds the list of
    // messages, not a text.
    return Json{{"id", t},
                {"user_id", u},
                {"subject", subject.is_null() ? std::string() : text(subject).toStdString()},
                {"level", niOr0(row, "level")},
                {"status", legacyTicketStatus(niOr0(row, "status"))},
                {"reply_status", inferTicketReplyStatus(row)},
                {"created_at", c},
                {"updated_at", niOr0(row, "updated_at")},
                {"message", messages}};
}

QString documentCategory(const Json &row)
{
    const Json &tags = json::at(row, "tags");
    // Only the first tag names the category, and it may be plain text or an object: [" Setup ",
    // "Other"] gives "Setup", while an empty list or a null first tag gives the default.
    if (!tags.is_array() || tags.empty())
        return kDefaultCategory;
    const Json &first = tags.front();
    if (!first.is_object()) {
        const QString t = first.is_null() ? QString() : text(first).trimmed();
        return t.isEmpty() ? kDefaultCategory : t;
    }
    // The choice goes by null and not by emptiness: with an empty "name" and a filled "title" the
    // empty name is taken, and the default category results.
    const Json &v = paneljson::firstNonNull(first, {"name", "title", "label"});
    const QString t = v.is_null() ? QString() : text(v).trimmed();
    return t.isEmpty() ? kDefaultCategory : t;
}

Json documentsEnvelopeToLegacyKnowledgeData(const Json &body)
{
    Json out = Json::object();
    // Without a list the result is an empty object, the same as for no documents.
    // fetchKnowledgeList has to refuse failed envelopes before calling this, as the difference is
    // lost here.
    const auto list = body.is_object() ? pa::listFromEnvelope(body) : std::nullopt;
    if (!list)
        return out;
    for (const Json &row : *list) {
        // list rows carry only id, title, tags and time: their "show" is always
        // false and says nothing (the server lists only what the user may read)
        if (!row.is_object())
            continue;
        const QString category = documentCategory(row);
        const Json &title = json::at(row, "title");
        Json item{{"id", niOr0(row, "id")}, {"category", category}, {"title", title.is_null() ? std::string() : text(title).toStdString()},
                  {"updated_at", optionalInt(row, "updated_at")}};
        // Indexing creates the key with null on first use, which is then made into an array for
        // the rows of that category.
        Json &group = out[category.toStdString()];
        if (group.is_null())
            group = Json::array();
        group.push_back(std::move(item));
    }
    // Each category is sorted newest first. A missing time counts as 0 and goes last, and equal
    // times keep the server's order: 30, none, 50 becomes 50, 30, none.
    for (auto group = out.begin(); group != out.end(); ++group) {
        std::vector<Json> items(group->begin(), group->end());
        std::stable_sort(items.begin(), items.end(), [](const Json &a, const Json &b) {
            return pa::ni(json::at(a, "updated_at")).value_or(0) > pa::ni(json::at(b, "updated_at")).value_or(0);
        });
        *group = Json(items);
    }
    return out;
}

Json documentToLegacyKnowledgeDetail(const Json &document, const QString &language)
{
    const Json &title = json::at(document, "title");
    const Json &body = paneljson::firstNonNull(document, {"content", "body"});
    // "show" is written as 1 or 0 and not as a boolean, while sort and times stay null when the
    // server did not send them.
    return Json{{"id", niOr0(document, "id")},
                {"language", language},
                {"category", documentCategory(document)},
                {"title", title.is_null() ? std::string() : text(title).toStdString()},
                {"body", body.is_null() ? std::string() : text(body).toStdString()},
                {"show", pa::truthy(json::at(document, "show")) ? 1 : 0},
                {"sort", optionalInt(document, "sort")},
                {"created_at", optionalInt(document, "created_at")},
                {"updated_at", optionalInt(document, "updated_at")}};
}

Json trafficLogMapFromRow(const Json &row, const QTimeZone &zone)
{
    std::optional<qint64> r = pa::ni(paneljson::firstNonNull(row, {"record_at", "timestamp"}));
    // A time of 0 counts as missing. The row's "date" then supplies local midnight in the given
    // zone; if that cannot be read either, the record time ends as 0.
    if (!r || *r == 0) {
        const Json &date = json::at(row, "date");
        if (!date.is_null())
            if (const auto ms = trafficlog::localMidnightMillisOfDate(text(date), zone))
                r = ms;
    }
    // The rate is passed on as text, and a row without one counts at "1.0".
    const Json &rate = paneljson::firstNonNull(row, {"server_rate", "traffic_ratio"});
    return Json{{"u", pa::ni(paneljson::firstNonNull(row, {"u", "upload"})).value_or(0)},
                {"d", pa::ni(paneljson::firstNonNull(row, {"d", "download"})).value_or(0)},
                {"record_at", r.value_or(0)},
                {"server_rate", rate.is_null() ? std::string("1.0") : text(rate).toStdString()}};
}

QList<Json> trafficLogMapsFromTrafficStatsResponse(const Json &body, const QTimeZone &zone)
{
    QList<Json> out;
    if (!body.is_object())
        return out;
    const Json &data = json::at(body, "data");
    // A failure message with "data" null or false gives an empty list and no exception, so a
    // caller cannot tell a refusal from no traffic. A message beside real data is ignored.
    if (pa::failureMessage(body) && (data.is_null() || (data.is_boolean() && !data.get<bool>())))
        return out;
    const Json *rows = nullptr;
    if (data.is_array()) {
        rows = &data;
    } else if (data.is_object()) {
        // The first key holding an array wins, in this order: with "list" null and "records" an
        // array, the records are read. The pointer refers into body, so nothing is copied before
        // the conversion.
        for (const char *key : {"list", "stats", "records", "items", "traffic_stats", "traffic"})
            if (json::at(data, key).is_array()) {
                rows = &json::at(data, key);
                break;
            }
    }
    if (!rows)
        return out;
    for (const Json &row : *rows)
        if (row.is_object())
            out.push_back(trafficLogMapFromRow(row, zone));
    return out;
}

Json withdrawConfig(const Json &site)
{
    const Json &currency = json::at(site, "currency");
    const Json &symbol = json::at(currency, "currency_symbol");
    Json methods = Json::array();
    // A filled array replaces whatever was found before, so later places win over earlier ones. An
    // object only fills an empty result, with its keys: {"a": 1, "b": 2} gives ["a", "b"], and a
    // later ["c"] replaces both. The order of the calls below is therefore part of the rule.
    auto offer = [&methods](const Json &v) {
        if (v.is_array() && !v.empty()) {
            methods = v;
        } else if (v.is_object() && methods.empty()) {
            for (auto it = v.begin(); it != v.end(); ++it)
                methods.push_back(it.key());
        }
    };
    offer(json::at(site, "withdraw_methods"));
    if (json::at(site, "invite").is_object())
        offer(json::at(json::at(site, "invite"), "withdraw_methods"));
    if (json::at(site, "commission").is_object())
        offer(json::at(json::at(site, "commission"), "withdraw_methods"));
    if (const Json &w = json::at(site, "withdraw"); w.is_object())
        offer(paneljson::firstNonNull(w, {"methods", "list", "withdraw_methods"}));
    // The server sends no list of methods and takes the withdrawal as free
    // text: without a list, one free text names the method and the account.
    return Json{{"currency_symbol", currency.is_object() && !symbol.is_null() ? text(symbol).toStdString() : std::string()},
                {"withdraw_methods", methods},
                {"withdraw_free_text", methods.empty()}};
}

Json inviteJson(const Json &user, const Json &affiliate, const Json &site)
{
    const Json &referCode = json::at(user, "refer_code");
    const QString code = referCode.is_null() ? QString() : text(referCode).trimmed();
    Json codes = Json::array();
    // The code has no record of its own, so the user's id and times stand in for it, with status
    // and page views fixed at 0. A user without a code gets an empty list.
    if (!code.isEmpty())
        codes.push_back(Json{{"id", niOr0(user, "id")}, {"user_id", niOr0(user, "id")}, {"code", code}, {"status", 0}, {"pv", 0},
                             {"created_at", niOr0(user, "created_at")}, {"updated_at", niOr0(user, "updated_at")}});
    qint64 percentage = niOr0(user, "referral_percentage");
    // The user's own percentage goes first; only when it is 0 or less is the site's invite setting
    // used, and 0 when that is missing too.
    if (percentage <= 0)
        percentage = (site.is_object() && json::at(site, "invite").is_object()) ? niOr0(json::at(site, "invite"), "referral_percentage") : 0;
    const qint64 pending = pa::ni(paneljson::firstNonNull(user, {"commission", "commission_balance"})).value_or(0);
    // The statistics are told apart by position only: registrations, total commission, pending
    // commission, percentage. For example [3, 900, 250, 10]; a new order would silently mix up the
    // figures.
    return Json{{"codes", codes},
                {"stat", Json::array({niOr0(affiliate, "registers"), niOr0(affiliate, "total_commission"), pending, percentage})}};
}

Json commissionJson(const Json &body)
{
    if (!body.is_object())
        return Json{{"data", Json::array()}, {"total", 0}};
    const Json &data = json::at(body, "data");
    Json rows = Json::array();
    std::optional<qint64> total;
    // An object in "data" gives both the rows and the total. In any other shape the rows are
    // looked for through the envelope, and the total stays unknown.
    if (data.is_object()) {
        if (json::at(data, "list").is_array())
            rows = json::at(data, "list");
        total = pa::ni(json::at(data, "total"));
    } else if (const auto list = pa::listFromEnvelope(body)) {
        rows = *list;
    }
    Json converted = Json::array();
    qint64 n = 0;
    for (const Json &row : rows) {
        if (!row.is_object())
            continue;
        // Counts the usable rows from 1 and serves as the id of a row that has none, so skipped
        // entries leave no gap in it.
        ++n;
        QString tradeNo;
        const Json &orderNo = json::at(row, "order_no");
        // An empty "order_no" counts as missing and lets "trade_no" step in; with neither, the
        // number stays empty.
        if (!orderNo.is_null() && !text(orderNo).isEmpty())
            tradeNo = text(orderNo);
        else if (!json::at(row, "trade_no").is_null())
            tradeNo = text(json::at(row, "trade_no"));
        converted.push_back(Json{{"id", pa::ni(json::at(row, "id")).value_or(n)},
                                 {"trade_no", tradeNo},
                                 {"order_amount", niOr0(row, "order_amount")},
                                 {"get_amount", pa::ni(paneljson::firstNonNull(row, {"amount", "get_amount"})).value_or(0)},
                                 {"created_at", pa::ni(paneljson::firstNonNull(row, {"timestamp", "created_at"})).value_or(0)}});
    }
    // The server's total is kept even when it exceeds the rows at hand, as 120 with 50 rows on the
    // page. A missing or zero total is replaced by the number of converted rows, so a filled list
    // never claims to be empty.
    qint64 t = total.value_or(qint64(converted.size()));
    if (t == 0)
        t = qint64(converted.size());
    return Json{{"data", converted}, {"total", t}};
}

} // namespace PpanelSupportAdapters
