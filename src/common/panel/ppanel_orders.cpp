// The second dialect's plan catalogue, orders, checkout, payment methods and
// coupon check: requests below its API root, answers judged through the
// envelope and turned into the primary dialect's records.
#include "common/panel/panel_route.h"
#include "common/panel/ppanel_adapters.h"
#include "common/panel/ppanel_http.h"
#include "common/panel/plan_renew_gate.h"
#include "foundation/errors.h"
#include "l10n/l10n.h"
#include "models/panel_json.h"

namespace pa = PpanelAdapters;

namespace {

// "message", else "msg", as text ("" when absent).
QString messageOrMsg(const Json &body)
{
    // A "message" that is present but empty still hides "msg"; just null or absent falls through.
    if (!body.is_object())
        return {};
    const Json &m = json::at(body, "message");
    if (!m.is_null())
        return paneljson::textForm(m);
    const Json &msg = json::at(body, "msg");
    return msg.is_null() ? QString() : paneljson::textForm(msg);
}

// The plan catalogue in the given language: the plan list reads it whole,
// the plan detail picks one row of it.
RequestOptions catalogOptions(const QString &language, std::optional<CancelToken> cancelToken)
{
    // Both readers of the catalogue build the request here, so they ask for the same rows in the
    // same language.
    RequestOptions o = PpanelHttp::readOptions(QStringLiteral("GET"), QStringLiteral("public/subscribe/list"));
    o.query = {{QStringLiteral("language"), language}};
    o.cancelToken = std::move(cancelToken);
    return o;
}

bool isPlainSuccessWord(const QString &text)
{
    // Servers put such words in the message of accepted answers. Callers use this to avoid showing
    // "success" as the reason of a failure.
    const QString t = text.trimmed().toLower();
    return t == QLatin1String("success") || t == QLatin1String("ok");
}

} // namespace

QCoro::Task<Json> PpanelHttp::_fetchSubscribeCatalog(std::optional<CancelToken> cancelToken)
{
    // Read once, before the request: the cache is later labelled with the language that was asked
    // for, even if the setting changes while the answer is on its way.
    const QString language = pa::resolvePpanelLanguage();
    // The cache holds for one language; after a switch the catalogue is fetched again, as names
    // and descriptions depend on it.
    if (m_cachedCatalog && m_cachedCatalogLanguage == language) {
        Json cached = *m_cachedCatalog;
        co_return cached;
    }
    auto send = sendChecked(catalogOptions(language, cancelToken));
    const HttpResponse r = co_await std::move(send);
    const auto list = r.statusCode == 200 ? pa::listFromEnvelope(r.data) : std::nullopt;
    if (!list)
        panelroute::refuse(appLocalizations().gettingPlanInfoFailed(), r.data);
    // The cache keeps the converted plans, without the hidden rows. It is written after the answer
    // has been accepted, so a failed fetch leaves the earlier entry as it was.
    Json plans = pa::subscribeCatalogToLegacyPlans(*list);
    m_cachedCatalog = plans;
    m_cachedCatalogLanguage = language;
    co_return plans;
}

QCoro::Task<PlanResponse> PpanelHttp::fetchPlans(std::optional<CancelToken> cancelToken)
{
    auto catalog = _fetchSubscribeCatalog(cancelToken);
    const Json plans = co_await std::move(catalog);
    // PlanResponse reads the list under "data", so the bare array is wrapped the way the other
    // dialect would answer.
    co_return PlanResponse::fromJson(Json{{"data", plans}});
}

QCoro::Task<Json> PpanelHttp::fetchPlanDetailJson(qint64 planId, std::optional<CancelToken> cancelToken)
{
    const auto &l10n = appLocalizations();
    const QString language = pa::resolvePpanelLanguage();
    // A plan already in the cached catalogue needs no request. The match is copied before
    // returning, so the caller can't change the cache through it.
    if (m_cachedCatalog && m_cachedCatalogLanguage == language && m_cachedCatalog->is_array())
        for (const Json &p : *m_cachedCatalog)
            if (pa::ni(json::at(p, "id")) == planId) {
                Json found = p;
                co_return found;
            }
    // Not found in the cache is not yet "does not exist": hidden plans are left out of it, so the
    // raw list is fetched and searched. This answer is not stored in the cache.
    auto send = sendChecked(catalogOptions(language, cancelToken));
    const HttpResponse r = co_await std::move(send);
    // Three failures are told apart: a bad HTTP status shows its number, an unreadable list is a
    // format error, and a readable list without the id means the plan does not exist.
    if (r.statusCode != 200)
        panelroute::fail(l10n.getPlanDetailFailed() + QStringLiteral(": ") + QString::number(r.statusCode));
    const auto list = pa::listFromEnvelope(r.data);
    if (!list)
        panelroute::refuse(l10n.getPlanDetailFailedFormatError(), r.data);
    const auto row = pa::findSubscribeRowById(*list, planId);
    if (!row)
        panelroute::fail(l10n.subscriptionPlanNotExist());
    co_return pa::subscribeRowToLegacyPlanJson(*row);
}

QCoro::Task<Json> PpanelHttp::checkCoupon(QString code, qint64 planId)
{
    // The server has no coupon check of its own: the price preview of one unit
    // of the plan with the coupon (no payment method, so no fee) judges it. A
    // refused coupon fails with the server's text; an accepted one is an
    // amount off (the preview's coupon discount), with the preview's prices
    // alongside.
    auto preview = previewOrder(code, 1, planId, 0);
    // previewOrder throws on a refusal, so reaching the lines below means that the server priced
    // the order with this code. It does the trimming for the request; the code is trimmed again
    // here for the record.
    const PpanelOrderPre pre = co_await std::move(preview);
    Json coupon = Json::object();
    coupon["code"] = code.trimmed().toStdString();
    coupon["name"] = code.trimmed().toStdString();
    coupon["type"] = 1;
    coupon["value"] = pre.couponDiscount;
    // The amount was worked out for one unit of this plan, so the coupon is limited to it.
    coupon["limit_plan_ids"] = Json::array({planId});
    coupon["price"] = pre.price;
    coupon["amount"] = pre.amount;
    coupon["coupon_discount"] = pre.couponDiscount;
    co_return coupon;
}

QCoro::Task<OrderResponse> PpanelHttp::fetchOrders()
{
    // The server pages its orders newest first with a total: every page is
    // read, so an older (perhaps unpaid) order can still be seen and cancelled.
    OrderResponse out;
    // The callback runs for each page and appends to the local result, which stays alive because
    // the read is awaited in this same coroutine. A page that is refused throws, so a partial list
    // is not returned as if it were whole.
    auto readAll = readAllPages(QStringLiteral("public/order/list"), [&out](const HttpResponse &r) {
        // this dialect names its refusals in "msg"
        if (r.data.is_object() && (!pa::isOkEnvelope(r.data) || json::at(r.data, "data").is_null()))
            if (const auto m = pa::failureMessage(r.data))
                panelroute::refuse(*m, r.data);
        // Reached when the page gave no failure text; a bad status or an answer without a list
        // still ends the read with a general message.
        const auto list = r.statusCode == 200 ? pa::listFromEnvelope(r.data) : std::nullopt;
        if (!list)
            panelroute::refuse(appLocalizations().getOrderDataFailedServerError(), r.data);
        // a plan without a name is named when shown, in the language of the moment
        for (const Json &row : *list)
            if (row.is_object())
                out.data.push_back(Order::fromJson(pa::orderRowToLegacyOrderJson(row), QString()));
        // Counts the rows received, including entries skipped for not being objects, so the paging
        // compares against what the server sent and not against what was kept.
        return qint64(list->size());
    });
    co_await std::move(readAll);
    co_return out;
}

QCoro::Task<OrderDetail> PpanelHttp::fetchOrderDetail(QString orderNo)
{
    RequestOptions o = readOptions(QStringLiteral("GET"), QStringLiteral("public/order/detail"));
    o.query = {{QStringLiteral("order_no"), orderNo}};
    auto send = sendChecked(o);
    const HttpResponse r = co_await std::move(send);
    // The server's own text is tried before the status is judged, so a refusal sent with an error
    // status still shows its reason.
    if (r.data.is_object() && !pa::isOkEnvelope(r.data))
        if (const auto m = pa::failureMessage(r.data); m && !m->isEmpty())
            panelroute::refuse(*m, r.data);
    const auto data = r.statusCode == 200 ? pa::mapFromEnvelope(r.data) : std::nullopt;
    if (!data)
        panelroute::refuse(appLocalizations().getOrderDetailFailedServerError(), r.data);
    // An order detail goes through the same row conversion as the list, so status and amounts
    // follow the same rules in both.
    co_return OrderDetail::fromJson(pa::orderRowToLegacyOrderJson(*data));
}

QCoro::Task<qint64> PpanelHttp::checkOrderStatus(QString orderNo)
{
    // There is no lighter request for this: the whole detail is read and its converted status
    // returned, so a server state of 2 comes back as 1. Refusals pass through as exceptions.
    auto detail = fetchOrderDetail(orderNo);
    const OrderDetail d = co_await std::move(detail);
    co_return d.status;
}

QCoro::Task<PpanelOrderPre> PpanelHttp::previewOrder(std::optional<QString> coupon, qint64 quantity, qint64 planId, qint64 paymentId)
{
    RequestOptions o = jsonOptions(QStringLiteral("POST"), QStringLiteral("public/order/pre"));
    // the server binds ids and quantities as 64-bit integers: a text would be read as 0
    o.setJsonBody(Json{{"subscribe_id", planId},
                       {"quantity", quantity},
                       {"payment", paymentId},
                       {"coupon", coupon.value_or(QString()).trimmed().toStdString()}});
    auto send = sendChecked(o);
    const HttpResponse r = co_await std::move(send);
    // The envelope alone decides here, not the HTTP status. The coupon is always sent, as an empty
    // text when there is none.
    if (const auto pre = PpanelOrderPre::fromEnvelope(r.data))
        co_return *pre;
    const QString text = messageOrMsg(r.data);
    if (!text.isEmpty())
        panelroute::refuse(localizePanelOrderMessage(text), r.data);
    // Must not return to this point, as the coroutine has no value left to give; the same holds
    // for the other calls that end on a refusal or failure.
    panelroute::refuse(appLocalizations().createOrderFailedServerError(), r.data);
}

QString PpanelHttp::_orderNoFromResponse(const HttpResponse &r)
{
    const QString text = messageOrMsg(r.data);
    const Json &data = json::at(r.data, "data");
    // Null and false both mean that there is no order number, so a message beside them is taken as
    // the reason and shown.
    const bool noData = data.is_null() || (data.is_boolean() && !data.get<bool>());
    if (!text.isEmpty() && noData)
        panelroute::refuse(localizePanelOrderMessage(text), r.data);
    // a refused envelope never created an order, whatever its data says
    if (r.data.is_object() && !pa::isOkEnvelope(r.data))
        panelroute::refuse(text.isEmpty() ? appLocalizations().createOrderFailedServerError() : localizePanelOrderMessage(text), r.data);
    // The number may come as "order_no" inside an object or as the bare data, text or number. An
    // empty value and the word "null" are not accepted, since later calls look the order up by
    // this text.
    if (r.statusCode == 200 && r.data.is_object()) {
        if (data.is_object()) {
            const QString no = paneljson::optionalText(json::at(data, "order_no")).value_or(QString());
            if (!no.isEmpty())
                return no;
        } else if (data.is_string() || data.is_number()) {
            const QString no = paneljson::textForm(data);
            if (!no.isEmpty() && no != QLatin1String("null"))
                return no;
        }
    }
    panelroute::fail(appLocalizations().createOrderFailedServerError());
}

std::optional<Json> PpanelHttp::_checkoutMapFromResponse(const HttpResponse &r)
{
    std::optional<std::pair<QString, int>> result;
    // The order already exists when this is called, so a refusal about the checkout part must not
    // surface as a failed creation. It is turned into "no checkout" and the order number survives.
    try {
        result = pa::checkoutResultFromEnvelope(r.data);
    } catch (...) {
        return std::nullopt;
    }
    if (!result)
        return std::nullopt;
    // The same shape that submitPayment returns: "type" is the kind, "data" the link, code text or
    // paid word.
    return Json{{"type", result->second}, {"data", result->first}};
}

QCoro::Task<QString> PpanelHttp::createOrder(qint64 planId, QString period, std::optional<QString> coupon)
{
    RequestOptions o;
    if (period == QLatin1String("reset_price")) {
        // A reset is tied to the user's own subscription, not to the plan, so planId and coupon
        // are not used on this path. Without the remembered id nothing is sent.
        if (!cachedUserSubscribeId)
            panelroute::fail(appLocalizations().createOrderFailed());
        o = mutatingJsonOptions(QStringLiteral("POST"), QStringLiteral("public/order/reset"));
        o.setJsonBody(Json{{"user_subscribe_id", *cachedUserSubscribeId}});
    } else {
        // The server takes a number of units instead of a period name: "ppanel_q_N" and the legacy
        // month keys have one, and any other name fails here before a request is made.
        const auto quantity = pa::periodTypeToQuantity(period);
        if (!quantity)
            panelroute::fail(appLocalizations().createOrderFailed());
        Json body{{"subscribe_id", planId}, {"quantity", *quantity}};
        const QString code = coupon.value_or(QString()).trimmed();
        // A blank coupon leaves the key out; purchasePlanWithPayment sends an empty text instead.
        if (!code.isEmpty())
            body["coupon"] = code.toStdString();
        o = mutatingJsonOptions(QStringLiteral("POST"), QStringLiteral("public/order/purchase"));
        o.setJsonBody(body);
    }
    auto send = sendChecked(o);
    const HttpResponse r = co_await std::move(send);
    co_return _orderNoFromResponse(r);
}

QCoro::Task<PpanelOrderCreation> PpanelHttp::purchasePlanWithPayment(std::optional<QString> coupon, qint64 paymentId, QString period,
                                                                     qint64 planId, std::optional<qint64> quantity)
{
    if (period == QLatin1String("reset_price")) {
        // The reset package is bought with the method chosen first: the
        // server needs it to make the order and pays the order with it later.
        if (!cachedUserSubscribeId)
            panelroute::fail(appLocalizations().createOrderFailed());
        RequestOptions o = mutatingJsonOptions(QStringLiteral("POST"), QStringLiteral("public/order/reset"));
        o.setJsonBody(Json{{"user_subscribe_id", *cachedUserSubscribeId}, {"payment", paymentId}});
        auto send = sendChecked(o);
        const HttpResponse r = co_await std::move(send);
        // The checkout stays empty because creating the order does not pay it; submitPayment does
        // that afterwards with this number.
        co_return PpanelOrderCreation{std::nullopt, _orderNoFromResponse(r)};
    }
    // A quantity chosen by the user wins over the one read from the period, and having neither
    // stops the purchase before it is sent.
    const auto q = pa::resolvePurchaseQuantity(period, quantity);
    if (!q)
        panelroute::fail(appLocalizations().createOrderFailed());
    RequestOptions o = mutatingJsonOptions(QStringLiteral("POST"), QStringLiteral("public/order/purchase"));
    o.setJsonBody(Json{{"subscribe_id", planId},
                       {"quantity", *q},
                       {"payment", paymentId},
                       {"coupon", coupon.value_or(QString()).trimmed().toStdString()}});
    auto send = sendChecked(o);
    const HttpResponse r = co_await std::move(send);
    co_return PpanelOrderCreation{std::nullopt, _orderNoFromResponse(r)};
}

QCoro::Task<PpanelOrderCreation> PpanelHttp::createBalanceRechargeOrder(qint64 amount, qint64 paymentId)
{
    RequestOptions o = mutatingJsonOptions(QStringLiteral("POST"), QStringLiteral("public/order/recharge"));
    o.setJsonBody(Json{{"amount", amount}, {"payment", paymentId}});
    auto send = sendChecked(o);
    const HttpResponse r = co_await std::move(send);
    PpanelOrderCreation out;
    // The number is read first because it throws when the order was refused; the checkout is an
    // extra that may be absent. Both come from the same answer.
    out.orderNo = _orderNoFromResponse(r);
    out.checkout = _checkoutMapFromResponse(r);
    co_return out;
}

QCoro::Task<> PpanelHttp::startNextSubscriptionPeriod()
{
    RequestOptions o = readOptions(QStringLiteral("POST"), QStringLiteral("public/user/newPeriod"));
    o.setHeader("Content-Type", "application/x-www-form-urlencoded");
    auto send = sendChecked(o);
    const HttpResponse r = co_await std::move(send);
    if (r.data.is_object()) {
        const Json &data = json::at(r.data, "data");
        const bool ok = pa::isOkEnvelope(r.data);
        // An accepted code is not enough: data of null or false means that the period was not
        // advanced, and falls through to the error.
        if (r.statusCode == 200 && ok && !data.is_null() && !(data.is_boolean() && !data.get<bool>()))
            co_return;
        const Json &m = json::at(r.data, "message");
        const QString text = m.is_null() ? pa::failureMessage(r.data).value_or(QString()) : paneljson::textForm(m);
        // An accepted envelope whose data says no may still carry "success" or "ok" as its
        // message. Showing that as an error would mislead, so the general text below is used.
        if (!text.isEmpty() && !(ok && isPlainSuccessWord(text)))
            panelroute::refuse(text, r.data);
    }
    panelroute::refuse(appLocalizations().advanceNextPeriodFailed(), r.data);
}

QCoro::Task<bool> PpanelHttp::cancelOrder(QString orderNo)
{
    RequestOptions o = jsonOptions(QStringLiteral("POST"), QStringLiteral("public/order/close"));
    // The key is "orderNo" here and in the checkout, but "order_no" in the query for the detail.
    o.setJsonBody(Json{{"orderNo", orderNo.toStdString()}});
    auto send = sendChecked(o);
    const HttpResponse r = co_await std::move(send);
    // a write succeeds only when the envelope's code says so
    if (r.statusCode == 200 && r.data.is_object() && pa::isOkEnvelope(r.data))
        co_return true;
    if (r.data.is_object())
        if (const auto m = pa::failureMessage(r.data); m && !m->isEmpty())
            panelroute::refuse(*m, r.data);
    panelroute::refuse(appLocalizations().cancelOrderFailed(), r.data);
}

QCoro::Task<Json> PpanelHttp::submitPayment(QString orderNo, QString token, QString returnUrl)
{
    // This path is not built through the request helpers used above, so the token is set by hand
    // on the request.
    RequestOptions o = RequestOptions::post(QStringLiteral("public/portal/order/checkout"));
    Json body{{"orderNo", orderNo.toStdString()}};
    if (!returnUrl.trimmed().isEmpty())
        body["returnUrl"] = returnUrl.trimmed().toStdString();
    o.setJsonBody(body);
    o.setHeader("Authorization", token.toUtf8());
    // Answers with an error status must arrive as ordinary responses, or the envelope with the
    // server's reason would not be read.
    o.acceptAllStatuses();
    // A checkout can start or settle a payment, so sending it a second time could act twice; the
    // flag asks for it not to be repeated.
    o.extra["noRetry"] = true;
    auto send = sendChecked(o);
    const HttpResponse r = co_await std::move(send);
    // A refusal that carries a text is thrown from inside this call and goes straight to the
    // caller. What continues below is an accepted answer without a target, or a refusal without a
    // message.
    if (const auto result = pa::checkoutResultFromEnvelope(r.data))
        co_return Json{{"type", result->second}, {"data", result->first}};
    if (r.data.is_object()) {
        const bool ok = pa::isOkEnvelope(r.data);
        // Looks in the same two places, in the same order, as checkoutResultFromEnvelope, so the
        // type named in the error is the one that was judged there.
        Json type = json::at(r.data, "type");
        if (type.is_null() && json::at(r.data, "data").is_object())
            type = json::at(json::at(r.data, "data"), "type");
        const QString typeText = type.is_null() ? QString() : paneljson::textForm(type).trimmed();
        // an accepted answer of a kind this client cannot act on says so,
        // rather than failing with the envelope's "success"
        if (ok && !typeText.isEmpty())
            panelroute::fail(appLocalizations().submitPaymentFailedServerError() + QStringLiteral(": ") + typeText);
        const auto m = pa::failureMessage(r.data);
        if (m && !m->isEmpty() && !(ok && isPlainSuccessWord(*m)))
            panelroute::fail(*m);
    }
    panelroute::fail(appLocalizations().submitPaymentFailedServerError());
}

QCoro::Task<QList<PaymentMethod>> PpanelHttp::fetchPaymentMethods()
{
    // The lambda is itself a coroutine, and its captured pointer lives in the lambda object. That
    // object is a local here and outlasts both awaits; the path is taken by value so that it lives
    // in the inner coroutine.
    auto loadFromPath = [this](QString path) -> QCoro::Task<Json> {
        auto send = sendChecked(jsonOptions(QStringLiteral("GET"), path));
        const HttpResponse r = co_await std::move(send);
        if (r.data.is_object()) {
            const Json &m = json::at(r.data, "message");
            // A message beside real data on a 200 answer is ignored; it counts as a refusal when
            // the data is missing or the status is bad.
            if (!m.is_null() && (json::at(r.data, "data").is_null() || r.statusCode != 200))
                panelroute::refuse(paneljson::textForm(m), r.data);
            if (r.data.is_object() && !pa::isOkEnvelope(r.data))
                panelroute::refuse(pa::failureMessage(r.data).value_or(appLocalizations().getPaymentMethodFailedServerError()), r.data);
            if (r.statusCode == 200) {
                const Json &data = json::at(r.data, "data");
                // Two shapes are accepted, a bare array or an object with a "list". An empty array
                // is a valid answer with no methods and does not lead to the older path.
                if (data.is_array())
                    co_return data;
                if (data.is_object() && json::at(data, "list").is_array())
                    co_return json::at(data, "list");
            }
        }
        panelroute::fail(appLocalizations().getPaymentMethodFailedServerError());
    };
    Json rows;
    // C++ does not allow co_await inside a catch handler, so the error is kept and the second
    // attempt is made after the handler has ended.
    std::exception_ptr first;
    try {
        auto load = loadFromPath(QStringLiteral("public/portal/payment-method"));
        rows = co_await std::move(load);
    } catch (...) {
        first = std::current_exception();
    }
    // a lost session is not a reason to try the older path
    if (first) {
        // Rethrown just to look at its type and code: a lost-session refusal leaves the function
        // here, while other errors are dropped so that the older path gets its turn.
        try {
            std::rethrow_exception(first);
        } catch (const PpanelRefusal &e) {
            if (e.code() && panelroute::isLostSessionCode(*e.code()))
                throw;
        } catch (...) {
        }
    }
    if (first) {
        // An error from this second attempt reaches the caller as it is, in place of the first
        // one.
        auto load = loadFromPath(QStringLiteral("public/user/order/getPaymentMethod"));
        rows = co_await std::move(load);
    }
    QList<PaymentMethod> out;
    // Entries that are not objects are skipped because the normalizing step writes and erases
    // keys. The server's order of methods is kept.
    for (const Json &row : rows)
        if (row.is_object())
            out.push_back(PaymentMethod::fromJson(pa::_normalizePpanelPaymentMethodRow(row)));
    co_return out;
}
