// The plan catalogue, coupon check, orders, payment methods and checkout of
// the panel client in both dialects. The writes that create or pay an order
// are never replayed.
#include "common/panel/api_service.h"
#include "common/panel/panel_route.h"
#include "common/panel/plan_renew_gate.h"
#include "common/panel/ppanel_adapters.h"
#include "foundation/errors.h"
#include "l10n/l10n.h"
#include "models/panel_json.h"

#include <QUrl>

#include <stdexcept>

namespace {

using Fields = QList<std::pair<QString, QString>>;

// A route of the order operations: without a session it fails with
// notSignedIn; then the second dialect's call or the primary dialect's
// request. Every failure leaves with the route's fallback text.
template <typename T>
QCoro::Task<T> orderRoute(ApiService &api, QString notSignedIn, QString fallback, std::function<QCoro::Task<T>()> ppanel,
                          std::function<QCoro::Task<T>()> primary, std::function<void(const std::exception_ptr &)> onFailure = {})
{
    // Captures by reference, which holds because orderRoute awaits the run below and its
    // parameters stay in its frame until then.
    auto body = [&]() -> QCoro::Task<T> {
        // Comes before either call is made, so without a session no request goes out, and the code
        // in the two calls can rely on a token.
        if (!api._getToken())
            panelroute::fail(notSignedIn);
        auto call = api._isPpanel() ? ppanel() : primary();
        co_return co_await std::move(call);
    };
    auto run = panelroute::run<T>(std::move(fallback), body, std::move(onFailure));
    co_return co_await std::move(run);
}

// A primary-dialect GET with its query; acceptAll: every status is judged by the route.
RequestOptions primaryGet(const QString &path, Fields query, bool acceptAll)
{
    // With acceptAll an error status reaches the route, which can then use the message in the
    // body. Without it the client's own status check stays in force.
    RequestOptions o = RequestOptions::get(path);
    o.query = std::move(query);
    if (acceptAll)
        o.acceptAllStatuses();
    return o;
}


// The answer of a primary-dialect request judged as a write
// (panelroute::judgeWrite), and its "data".
struct Judged {
    // Both parts are kept because some routes need more than "data": fetchOrders reads the whole
    // body, and submitPayment takes "type" from beside it.
    Json answer;
    Json data;
};

// Sends the request and has the answer judged in one step, so the routes below go on with "data"
// alone. mapMessage is optional; createOrder passes one to put the panel's order messages into the
// user's language.
QCoro::Task<Judged> judged(ApiService &api, RequestOptions options, bool alsoOnStatus, QString serverError,
                           QString (*mapMessage)(const QString &) = nullptr)
{
    auto send = api.http().send(std::move(options));
    const HttpResponse r = co_await std::move(send);
    Json data = panelroute::judgeWrite(r, alsoOnStatus, serverError, mapMessage);
    co_return Judged{r.data, std::move(data)};
}

} // namespace

// ---- plans and coupons ----

QCoro::Task<PlanResponse> ApiService::fetchPlans()
{
    auto run = _executeRequest<PlanResponse>([this](CancelToken token) -> QCoro::Task<PlanResponse> {
        if (!m_token)
            panelroute::fail(appLocalizations().notLoggedInCannotGetData());
        if (_isPpanel()) {
            auto call = ppanelHttp().fetchPlans(token);
            co_return co_await std::move(call);
        }
        RequestOptions o = RequestOptions::get(QStringLiteral("/user/plan/fetch"));
        // Statuses below 500 come through, so that 401 and 403 can be told apart below. From 500
        // on the client raises its own failure.
        o.validateStatus = [](int s) { return s < 500; };
        o.cancelToken = token;
        auto send = m_http->send(o);
        const HttpResponse r = co_await std::move(send);
        // a signed-out or expired session answers 401/403 with a message: a
        // lost session, like every other route's
        if (r.statusCode == 401 || r.statusCode == 403)
            panelroute::fail(appLocalizations().loginStatusExpired());
        if (!r.data.is_object())
            panelroute::fail(appLocalizations().getOrderDataFailedServerError());
        // A body can be an object and still report a failure; this is asked before the plans are
        // read from it.
        if (const auto m = panelroute::messageFailure(r.data))
            panelroute::fail(*m);
        co_return PlanResponse::fromJson(r.data);
    });
    co_return co_await std::move(run);
}

QCoro::Task<PlanDetail> ApiService::fetchPlanDetail(qint64 planId)
{
    auto run = _executeRequest<PlanDetail>([this, planId](CancelToken token) -> QCoro::Task<PlanDetail> {
        const auto &l10n = appLocalizations();
        if (!m_token)
            panelroute::fail(l10n.notLoggedInCannotGetData());
        if (_isPpanel()) {
            auto call = ppanelHttp().fetchPlanDetailJson(planId, token);
            co_return PlanDetail::fromJson(co_await std::move(call));
        }
        RequestOptions o = RequestOptions::get(QStringLiteral("/user/plan/fetch"));
        // The same path as the catalogue; the id narrows it to one plan.
        o.query = {{QStringLiteral("id"), QString::number(planId)}};
        // a missing plan comes as 400 or as 500, both with the panel's text
        o.acceptAllStatuses();
        o.cancelToken = token;
        auto send = m_http->send(o);
        const HttpResponse r = co_await std::move(send);
        // The missing plan is recognised by the message, not by the status, and is worked out once
        // because the branch for 200 and the one for other statuses both need it.
        const bool saysMissing = r.data.is_object() && isSubscriptionPlanNotExistError(paneljson::optionalText(json::at(r.data, "message")).value_or(QString()));
        if (r.statusCode == 200) {
            if (!r.data.is_object())
                panelroute::fail(l10n.getPlanDetailFailedFormatError());
            const Json &data = json::at(r.data, "data");
            // Data that is present but no object is read as an empty object, so the result is a
            // plan with nothing filled in from the panel instead of an error.
            if (!data.is_null())
                co_return PlanDetail::fromJson(data.is_object() ? data : Json::object());
            panelroute::fail(saysMissing ? l10n.subscriptionPlanNotExist() : l10n.getPlanDetailFailedFormatError());
        }
        // Asked before the statuses: a missing plan answered with 500 would otherwise be reported
        // as a server error.
        if (saysMissing)
            panelroute::fail(l10n.subscriptionPlanNotExist());
        if (r.statusCode == 401 || r.statusCode == 403)
            panelroute::fail(l10n.loginStatusExpired());
        // Since every status was accepted above, the client raised no error. It is built here,
        // with status and body, so that a 5xx is handled like one from any other request.
        if (r.statusCode >= 500)
            throwError(PanelHttpError(HttpError::Kind::badResponse, QString(), r.statusCode, {}, r.data));
        // What remains, such as a 404, is shown as the general text followed by the number.
        panelroute::fail(l10n.getPlanDetailFailed() + QStringLiteral(": ") + QString::number(r.statusCode));
    });
    co_return co_await std::move(run);
}

QCoro::Task<Json> ApiService::checkCoupon(QString code, qint64 planId)
{
    const auto &l10n = appLocalizations();
    // Both lambdas capture by reference. The code and the plan id live in this method's frame,
    // which stays until the route below has been awaited; the other routes are built the same way.
    auto ppanel = [&] { return ppanelHttp().checkCoupon(code, planId); };
    auto primary = [&]() -> QCoro::Task<Json> {
        auto j = judged(*this, panelroute::formPost(QStringLiteral("/user/coupon/check"), {{QStringLiteral("code"), code}, {QStringLiteral("plan_id"), QString::number(planId)}}),
                        false, l10n.checkCouponFailedServerError());
        const Json data = (co_await std::move(j)).data;
        // A coupon is described by an object, so any other kind of "data" is reported as a server
        // error.
        if (!data.is_object())
            panelroute::fail(l10n.checkCouponFailedServerError());
        co_return data;
    };
    auto run = orderRoute<Json>(*this, l10n.notLoggedInCannotCheckCoupon(), l10n.checkCouponFailed(), ppanel, primary);
    co_return co_await std::move(run);
}

// ---- order creation ----

QCoro::Task<QString> ApiService::createOrder(qint64 planId, QString period, std::optional<QString> couponCode)
{
    const auto &l10n = appLocalizations();
    auto ppanel = [&] { return ppanelHttp().createOrder(planId, period, couponCode); };
    auto primary = [&]() -> QCoro::Task<QString> {
        // The coupon field is sent in each case, empty when no coupon is used.
        const Fields fields{{QStringLiteral("period"), period}, {QStringLiteral("plan_id"), QString::number(planId)},
                            {QStringLiteral("coupon_code"), couponCode.value_or(QString())}};
        // If the answer to an order request is lost, the order may already exist, and a replay
        // would create a second one.
        auto j = judged(*this, panelroute::neverReplayed(panelroute::formPost(QStringLiteral("/user/order/save"), fields)), true,
                        l10n.createOrderFailedServerError(), localizePanelOrderMessage);
        // The "data" of a created order is its number, which may come as a JSON number or as text;
        // textForm gives the caller a string for both.
        co_return paneljson::textForm((co_await std::move(j)).data);
    };
    // A transport failure speaks of the network, or gives the panel's message.
    auto transport = [&l10n](const std::exception_ptr &failed) {
        // Returns normally for anything that is not a PanelHttpError, which leaves the choice of
        // the text to the route.
        try {
            std::rethrow_exception(failed);
        } catch (const PanelHttpError &e) {
            const Json m = panelroute::bodyMessage(e.data());
            // A message in the body comes before the network text, because it shows that the panel
            // was reached and gave a reason.
            if (!m.is_null() && !paneljson::textForm(m).isEmpty())
                panelroute::fail(localizePanelOrderMessage(paneljson::textForm(m)));
            panelroute::fail(l10n.createOrderFailedNetwork());
        } catch (...) {
        }
    };
    auto run = orderRoute<QString>(*this, l10n.notLoggedInCannotCreateOrder(), l10n.createOrderFailed(), ppanel, primary, transport);
    co_return co_await std::move(run);
}

QCoro::Task<QString> ApiService::createBalanceRechargeOrder(qint64 amount, qint64 paymentMethodId)
{
    const auto &l10n = appLocalizations();
    auto ppanel = [&]() -> QCoro::Task<QString> {
        auto call = ppanelHttp().createBalanceRechargeOrder(amount, paymentMethodId);
        // Only the order number is passed on, so that both dialects return the same type.
        // createPpanelBalanceRechargeOrder below gives the full record.
        co_return (co_await std::move(call)).orderNo;
    };
    auto primary = [&]() -> QCoro::Task<QString> {
        // A recharge is an order with the period "deposit" and the plan id 0. The payment method
        // is not sent here in this dialect; submitPayment names it at the checkout.
        const Fields fields{{QStringLiteral("period"), QStringLiteral("deposit")}, {QStringLiteral("deposit_amount"), QString::number(amount)},
                            {QStringLiteral("plan_id"), QStringLiteral("0")}};
        // Not replayed for the same reason as in createOrder: a second request could leave a
        // second recharge order.
        auto j = judged(*this, panelroute::neverReplayed(panelroute::formPost(QStringLiteral("/user/order/save"), fields)), true, l10n.createOrderFailedServerError());
        co_return paneljson::textForm((co_await std::move(j)).data);
    };
    auto run = orderRoute<QString>(*this, l10n.notLoggedInCannotCreateOrder(), l10n.createOrderFailed(), ppanel, primary);
    co_return co_await std::move(run);
}

// Calls the second dialect directly, without asking for the panel's kind and without a fallback
// text: a failure reaches the caller as the call throws it.
QCoro::Task<PpanelOrderCreation> ApiService::createPpanelBalanceRechargeOrder(qint64 amount, qint64 paymentMethodId)
{
    if (!m_token)
        panelroute::fail(appLocalizations().notLoggedInCannotCreateOrder());
    auto call = ppanelHttp().createBalanceRechargeOrder(amount, paymentMethodId);
    co_return co_await std::move(call);
}

QCoro::Task<PpanelOrderCreation> ApiService::createPpanelPlanOrderWithPayment(std::optional<QString> couponCode, qint64 paymentMethodId,
                                                                              QString period, qint64 planId, std::optional<qint64> quantity)
{
    // These direct calls do not go through orderRoute, so the session has to be checked here.
    if (!m_token)
        panelroute::fail(appLocalizations().notLoggedInCannotCreateOrder());
    auto call = ppanelHttp().purchasePlanWithPayment(couponCode, paymentMethodId, period, planId, quantity);
    co_return co_await std::move(call);
}

QCoro::Task<PpanelOrderPre> ApiService::previewPpanelOrder(std::optional<QString> couponCode, qint64 quantity, qint64 planId, qint64 paymentId)
{
    // A call in the wrong dialect is a mistake in the calling code, so it raises a logic_error and
    // not a text for the user.
    if (!_isPpanel())
        throwError(std::logic_error("previewPpanelOrder is only for PPanel"));
    auto call = ppanelHttp().previewOrder(couponCode, quantity, planId, paymentId);
    co_return co_await std::move(call);
}

// ---- orders ----

QCoro::Task<OrderResponse> ApiService::fetchOrders()
{
    const auto &l10n = appLocalizations();
    auto ppanel = [&] { return ppanelHttp().fetchOrders(); };
    auto primary = [&]() -> QCoro::Task<OrderResponse> {
        auto j = judged(*this, RequestOptions::get(QStringLiteral("/user/order/fetch")), false, l10n.getOrderDataFailedServerError());
        // The whole answer is kept, because OrderResponse reads the body and not only its "data".
        const Json answer = (co_await std::move(j)).answer;
        // An order without a plan gets a nameless one: the list names it
        // in the language it is shown in.
        co_return panelroute::readRecord(l10n.getOrderDataFailed(), [&] { return OrderResponse::fromJson(answer, QString()); });
    };
    auto run = orderRoute<OrderResponse>(*this, l10n.notLoggedInCannotGetOrder(), l10n.getOrderDataFailed(), ppanel, primary);
    co_return co_await std::move(run);
}

QCoro::Task<OrderDetail> ApiService::fetchOrderDetail(QString tradeNo)
{
    const auto &l10n = appLocalizations();
    auto ppanel = [&] { return ppanelHttp().fetchOrderDetail(tradeNo); };
    auto primary = [&]() -> QCoro::Task<OrderDetail> {
        // All statuses are accepted, so the panel's message about an unknown order number can be
        // shown instead of a bare status error.
        auto j = judged(*this, primaryGet(QStringLiteral("/user/order/detail"), {{QStringLiteral("trade_no"), tradeNo}}, true), true,
                        l10n.getOrderDetailFailedServerError());
        const Json data = (co_await std::move(j)).data;
        // Checked before the record is read, so an answer of the wrong shape gets the server text,
        // while an object that cannot be read gets the one passed to readRecord.
        if (!data.is_object())
            panelroute::fail(l10n.getOrderDetailFailedServerError());
        co_return panelroute::readRecord(l10n.getOrderDetailFailed(), [&] { return OrderDetail::fromJson(data); });
    };
    auto run = orderRoute<OrderDetail>(*this, l10n.notLoggedInCannotGetOrderDetail(), l10n.getOrderDetailFailed(), ppanel, primary);
    co_return co_await std::move(run);
}

QCoro::Task<qint64> ApiService::checkOrderStatus(QString tradeNo)
{
    const auto &l10n = appLocalizations();
    auto ppanel = [&] { return ppanelHttp().checkOrderStatus(tradeNo); };
    auto primary = [&]() -> QCoro::Task<qint64> {
        auto j = judged(*this, primaryGet(QStringLiteral("/user/order/check"), {{QStringLiteral("trade_no"), tradeNo}}, false), false,
                        l10n.checkOrderStatusFailedServerError());
        const Json data = (co_await std::move(j)).data;
        // The state may come as a number or as text: 3 and "3" both give 3. Text that is not a
        // whole number gives 0, since toLongLong returns 0 when it fails.
        co_return data.is_number_integer() ? data.get<qint64>() : paneljson::textForm(data).toLongLong();
    };
    auto run = orderRoute<qint64>(*this, l10n.notLoggedInCannotCheckOrderStatus(), l10n.checkOrderStatusFailed(), ppanel, primary);
    co_return co_await std::move(run);
}

QCoro::Task<bool> ApiService::cancelOrder(QString tradeNo)
{
    const auto &l10n = appLocalizations();
    auto ppanel = [&] { return ppanelHttp().cancelOrder(tradeNo); };
    auto primary = [&]() -> QCoro::Task<bool> {
        auto j = judged(*this, panelroute::formPost(QStringLiteral("/user/order/cancel"), {{QStringLiteral("trade_no"), tradeNo}}), false, l10n.cancelOrderFailed());
        // The panel's answer is turned into a bool, so a false result means that the order was not
        // cancelled although the request went through.
        co_return panelroute::dataAsBool((co_await std::move(j)).data);
    };
    auto run = orderRoute<bool>(*this, l10n.notLoggedInCannotCancelOrder(), l10n.cancelOrderFailed(), ppanel, primary);
    co_return co_await std::move(run);
}

QCoro::Task<QList<PaymentMethod>> ApiService::fetchPaymentMethods()
{
    const auto &l10n = appLocalizations();
    auto ppanel = [&] { return ppanelHttp().fetchPaymentMethods(); };
    auto primary = [&]() -> QCoro::Task<QList<PaymentMethod>> {
        RequestOptions o = primaryGet(QStringLiteral("/user/order/getPaymentMethod"), {}, true);
        o.setHeader("Content-Type", "application/x-www-form-urlencoded");
        auto j = judged(*this, o, true, l10n.getPaymentMethodFailedServerError());
        const Json data = (co_await std::move(j)).data;
        // An empty array is a valid answer and gives an empty list; anything that is no array is
        // an error.
        if (!data.is_array())
            panelroute::fail(l10n.getPaymentMethodFailedServerError());
        co_return panelroute::readRecord(l10n.getPaymentMethodFailed(), [&] {
            QList<PaymentMethod> methods;
            for (const Json &row : data) {
                // One row that is no object fails the whole list instead of being left out. The
                // exception is thrown inside readRecord, which has the text for the user.
                if (!row.is_object())
                    throw std::invalid_argument("payment method: not an object");
                methods.push_back(PaymentMethod::fromJson(row));
            }
            return methods;
        });
    };
    auto run = orderRoute<QList<PaymentMethod>>(*this, l10n.notLoggedInCannotGetPaymentMethod(), l10n.getPaymentMethodFailed(), ppanel, primary);
    co_return co_await std::move(run);
}

HeaderList ApiService::_checkoutContextHeaders() const
{
    // The client's base URL steps in only when no root is set at all. A root that is set but blank
    // gives no headers.
    const QString base = currentApiBaseUrl().value_or(m_http->options().baseUrl).trimmed();
    if (base.isEmpty())
        return {};
    const QUrl url(base, QUrl::StrictMode);
    // Without a scheme and a host no origin can be formed, and the checkout then goes out without
    // these two headers.
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return {};
    const QString origin = PpanelAdapters::originOf(url);
    return {{"Origin", origin.toUtf8()}, {"Referer", (origin + QLatin1Char('/')).toUtf8()}};
}

QCoro::Task<Json> ApiService::submitPayment(QString tradeNo, qint64 paymentMethodId)
{
    const auto &l10n = appLocalizations();
    auto ppanel = [&] {
        // An empty text stands for a return address that could not be formed.
        const QString returnUrl = PpanelAdapters::checkoutReturnUrl(currentApiBaseUrl().value_or(QString()), tradeNo).value_or(QString());
        // The token is read without a check because orderRoute runs this only after it has found a
        // session.
        return ppanelHttp().submitPayment(tradeNo, *m_token, returnUrl);
    };
    auto primary = [&]() -> QCoro::Task<Json> {
        // A checkout repeated after a lost answer could start the payment twice, so it is sent
        // once only.
        RequestOptions o = panelroute::neverReplayed(panelroute::formPost(QStringLiteral("/user/order/checkout"),
                                                              {{QStringLiteral("trade_no"), tradeNo}, {QStringLiteral("method"), QString::number(paymentMethodId)}}));
        o.setHeader("Authorization", m_token->toUtf8());
        for (const auto &[name, value] : _checkoutContextHeaders())
            o.setHeader(name, value);
        auto j = judged(*this, o, true, l10n.submitPaymentFailedServerError());
        const Judged answer = co_await std::move(j);
        const Json &type = json::at(answer.answer, "type");
        // The kind falls back to 1 when "type" is missing, of another JSON type or unreadable: 2
        // and " 2 " both give 2, while "x" gives 1.
        qint64 kind = 1;
        if (type.is_number_integer()) {
            kind = type.get<qint64>();
        } else if (type.is_string()) {
            bool ok = false;
            const qint64 parsed = QString::fromStdString(type.get<std::string>()).trimmed().toLongLong(&ok);
            kind = ok ? parsed : 1;
        }
        // The result has the same two fields whatever the panel sent: "type" as a number and
        // "data" as text.
        co_return Json{{"type", kind}, {"data", paneljson::textForm(answer.data)}};
    };
    auto run = orderRoute<Json>(*this, l10n.notLoggedInCannotSubmitPayment(), l10n.submitPaymentFailed(), ppanel, primary);
    co_return co_await std::move(run);
}

QCoro::Task<> ApiService::startNextSubscriptionPeriod()
{
    const auto &l10n = appLocalizations();
    // The operation has no result of its own. Both branches return true only because orderRoute
    // needs a value to carry; a failure is an exception.
    auto ppanel = [&]() -> QCoro::Task<bool> {
        auto call = ppanelHttp().startNextSubscriptionPeriod();
        co_await std::move(call);
        co_return true;
    };
    auto primary = [&]() -> QCoro::Task<bool> {
        RequestOptions o = RequestOptions::post(QStringLiteral("/user/newPeriod"));
        o.setHeader("Content-Type", "application/x-www-form-urlencoded");
        // The status is judged below together with the body, so a refusal with an error status can
        // still show the panel's message.
        o.acceptAllStatuses();
        auto send = m_http->send(o);
        const HttpResponse r = co_await std::move(send);
        if (!r.data.is_object())
            panelroute::fail(l10n.advanceNextPeriodFailed());
        const Json &data = json::at(r.data, "data");
        const QString text = paneljson::optionalText(json::at(r.data, "message")).value_or(QString());
        // Success needs status 200 and "data" that is neither null nor false; a 0, a text or an
        // object passes.
        const bool ok = r.statusCode == 200 && !data.is_null() && !(data.is_boolean() && !data.get<bool>());
        if (!ok)
            panelroute::fail(text.isEmpty() ? l10n.advanceNextPeriodFailed() : text);
        co_return true;
    };
    auto run = orderRoute<bool>(*this, l10n.notLoggedInCannotGetSubscribe(), l10n.advanceNextPeriodFailed(), ppanel, primary);
    co_await std::move(run);
}
