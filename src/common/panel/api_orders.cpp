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
        o.query = {{QStringLiteral("id"), QString::number(planId)}};
        // a missing plan comes as 400 or as 500, both with the panel's text
        o.acceptAllStatuses();
        o.cancelToken = token;
        auto send = m_http->send(o);
        const HttpResponse r = co_await std::move(send);
        const bool saysMissing = r.data.is_object() && isSubscriptionPlanNotExistError(paneljson::optionalText(json::at(r.data, "message")).value_or(QString()));
        if (r.statusCode == 200) {
            if (!r.data.is_object())
                panelroute::fail(l10n.getPlanDetailFailedFormatError());
            const Json &data = json::at(r.data, "data");
            if (!data.is_null())
                co_return PlanDetail::fromJson(data.is_object() ? data : Json::object());
            panelroute::fail(saysMissing ? l10n.subscriptionPlanNotExist() : l10n.getPlanDetailFailedFormatError());
        }
        if (saysMissing)
            panelroute::fail(l10n.subscriptionPlanNotExist());
        if (r.statusCode == 401 || r.statusCode == 403)
            panelroute::fail(l10n.loginStatusExpired());
        if (r.statusCode >= 500)
            throwError(PanelHttpError(HttpError::Kind::badResponse, QString(), r.statusCode, {}, r.data));
        panelroute::fail(l10n.getPlanDetailFailed() + QStringLiteral(": ") + QString::number(r.statusCode));
    });
    co_return co_await std::move(run);
}

QCoro::Task<Json> ApiService::checkCoupon(QString code, qint64 planId)
{
    const auto &l10n = appLocalizations();
    Json out;
    auto route = [&]() -> QCoro::Task<> {
        if (!m_token)
            panelroute::fail(l10n.notLoggedInCannotCheckCoupon());
        if (_isPpanel()) {
            auto call = ppanelHttp().checkCoupon(code, planId);
            out = co_await std::move(call);
        } else {
            auto send = m_http->send(panelroute::formPost(QStringLiteral("/user/coupon/check"), {{QStringLiteral("code"), code},
                                                                                    {QStringLiteral("plan_id"), QString::number(planId)}}));
            const HttpResponse r = co_await std::move(send);
            if (!r.data.is_null() && !r.data.is_object())
                panelroute::fail(l10n.checkCouponFailedServerError());
            const Json data = panelroute::judgeWrite(r, false, l10n.checkCouponFailedServerError());
            if (!data.is_object())
                panelroute::fail(l10n.checkCouponFailedServerError());
            out = data;
        }
    };
    co_await panelroute::guarded(l10n.checkCouponFailed(), route);
    co_return out;
}

// ---- order creation ----

QCoro::Task<QString> ApiService::createOrder(qint64 planId, QString period, std::optional<QString> couponCode)
{
    const auto &l10n = appLocalizations();
    QString tradeNo;
    auto route = [&]() -> QCoro::Task<> {
        if (!m_token)
            panelroute::fail(l10n.notLoggedInCannotCreateOrder());
        if (_isPpanel()) {
            auto call = ppanelHttp().createOrder(planId, period, couponCode);
            tradeNo = co_await std::move(call);
        } else {
            RequestOptions o = panelroute::formPost(QStringLiteral("/user/order/save"), {{QStringLiteral("period"), period},
                                                                            {QStringLiteral("plan_id"), QString::number(planId)},
                                                                            {QStringLiteral("coupon_code"), couponCode.value_or(QString())}});
            o.extra["noRetry"] = true;
            auto send = m_http->send(o);
            const HttpResponse r = co_await std::move(send);
            tradeNo = paneljson::textForm(panelroute::judgeWrite(r, true, l10n.createOrderFailedServerError(), localizePanelOrderMessage));
        }
    };
    // A transport failure speaks of the network, or gives the panel's message.
    auto transport = [&l10n](const std::exception_ptr &failed) {
        try {
            std::rethrow_exception(failed);
        } catch (const PanelHttpError &e) {
            const Json m = panelroute::bodyMessage(e.data());
            if (!m.is_null() && !paneljson::textForm(m).isEmpty())
                panelroute::fail(localizePanelOrderMessage(paneljson::textForm(m)));
            panelroute::fail(l10n.createOrderFailedNetwork());
        } catch (...) {
        }
    };
    co_await panelroute::guarded(l10n.createOrderFailed(), route, transport);
    co_return tradeNo;
}

QCoro::Task<QString> ApiService::createBalanceRechargeOrder(qint64 amount, qint64 paymentMethodId)
{
    const auto &l10n = appLocalizations();
    QString tradeNo;
    auto route = [&]() -> QCoro::Task<> {
        if (!m_token)
            panelroute::fail(l10n.notLoggedInCannotCreateOrder());
        if (_isPpanel()) {
            auto call = ppanelHttp().createBalanceRechargeOrder(amount, paymentMethodId);
            tradeNo = (co_await std::move(call)).orderNo;
        } else {
            RequestOptions o = panelroute::formPost(QStringLiteral("/user/order/save"), {{QStringLiteral("period"), QStringLiteral("deposit")},
                                                                            {QStringLiteral("deposit_amount"), QString::number(amount)},
                                                                            {QStringLiteral("plan_id"), QStringLiteral("0")}});
            o.extra["noRetry"] = true;
            auto send = m_http->send(o);
            const HttpResponse r = co_await std::move(send);
            tradeNo = paneljson::textForm(panelroute::judgeWrite(r, true, l10n.createOrderFailedServerError()));
        }
    };
    co_await panelroute::guarded(l10n.createOrderFailed(), route);
    co_return tradeNo;
}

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
    if (!m_token)
        panelroute::fail(appLocalizations().notLoggedInCannotCreateOrder());
    auto call = ppanelHttp().purchasePlanWithPayment(couponCode, paymentMethodId, period, planId, quantity);
    co_return co_await std::move(call);
}

QCoro::Task<PpanelOrderPre> ApiService::previewPpanelOrder(std::optional<QString> couponCode, qint64 quantity, qint64 planId, qint64 paymentId)
{
    if (!_isPpanel())
        throwError(std::logic_error("previewPpanelOrder is only for PPanel"));
    auto call = ppanelHttp().previewOrder(couponCode, quantity, planId, paymentId);
    co_return co_await std::move(call);
}

// ---- orders ----

QCoro::Task<OrderResponse> ApiService::fetchOrders()
{
    const auto &l10n = appLocalizations();
    OrderResponse out;
    auto route = [&]() -> QCoro::Task<> {
        if (!m_token)
            panelroute::fail(l10n.notLoggedInCannotGetOrder());
        if (_isPpanel()) {
            auto call = ppanelHttp().fetchOrders();
            out = co_await std::move(call);
        } else {
            auto send = m_http->send(RequestOptions::get(QStringLiteral("/user/order/fetch")));
            const HttpResponse r = co_await std::move(send);
            panelroute::judgeWrite(r, false, l10n.getOrderDataFailedServerError());
            out = panelroute::readRecord(l10n.getOrderDataFailed(), [&] { return OrderResponse::fromJson(r.data, l10n.unknownPlanName()); });
        }
    };
    co_await panelroute::guarded(l10n.getOrderDataFailed(), route);
    co_return out;
}

QCoro::Task<OrderDetail> ApiService::fetchOrderDetail(QString tradeNo)
{
    const auto &l10n = appLocalizations();
    OrderDetail out;
    auto route = [&]() -> QCoro::Task<> {
        if (!m_token)
            panelroute::fail(l10n.notLoggedInCannotGetOrderDetail());
        if (_isPpanel()) {
            auto call = ppanelHttp().fetchOrderDetail(tradeNo);
            out = co_await std::move(call);
        } else {
            RequestOptions o = RequestOptions::get(QStringLiteral("/user/order/detail"));
            o.query = {{QStringLiteral("trade_no"), tradeNo}};
            o.acceptAllStatuses();
            auto send = m_http->send(o);
            const HttpResponse r = co_await std::move(send);
            const Json data = panelroute::judgeWrite(r, true, l10n.getOrderDetailFailedServerError());
            if (!data.is_object())
                panelroute::fail(l10n.getOrderDetailFailedServerError());
            out = panelroute::readRecord(l10n.getOrderDetailFailed(), [&] { return OrderDetail::fromJson(data); });
        }
    };
    co_await panelroute::guarded(l10n.getOrderDetailFailed(), route);
    co_return out;
}

QCoro::Task<qint64> ApiService::checkOrderStatus(QString tradeNo)
{
    const auto &l10n = appLocalizations();
    qint64 out = 0;
    auto route = [&]() -> QCoro::Task<> {
        if (!m_token)
            panelroute::fail(l10n.notLoggedInCannotCheckOrderStatus());
        if (_isPpanel()) {
            auto call = ppanelHttp().checkOrderStatus(tradeNo);
            out = co_await std::move(call);
        } else {
            RequestOptions o = RequestOptions::get(QStringLiteral("/user/order/check"));
            o.query = {{QStringLiteral("trade_no"), tradeNo}};
            auto send = m_http->send(o);
            const HttpResponse r = co_await std::move(send);
            const Json data = panelroute::judgeWrite(r, false, l10n.checkOrderStatusFailedServerError());
            if (data.is_number_integer())
                out = data.get<qint64>();
            else
                out = paneljson::textForm(data).toLongLong();
        }
    };
    co_await panelroute::guarded(l10n.checkOrderStatusFailed(), route);
    co_return out;
}

QCoro::Task<bool> ApiService::cancelOrder(QString tradeNo)
{
    const auto &l10n = appLocalizations();
    bool out = false;
    auto route = [&]() -> QCoro::Task<> {
        if (!m_token)
            panelroute::fail(l10n.notLoggedInCannotCancelOrder());
        if (_isPpanel()) {
            auto call = ppanelHttp().cancelOrder(tradeNo);
            out = co_await std::move(call);
        } else {
            auto send = m_http->send(panelroute::formPost(QStringLiteral("/user/order/cancel"), {{QStringLiteral("trade_no"), tradeNo}}));
            const HttpResponse r = co_await std::move(send);
            const Json data = panelroute::judgeWrite(r, false, l10n.cancelOrderFailed());
            out = panelroute::dataAsBool(data);
        }
    };
    co_await panelroute::guarded(l10n.cancelOrderFailed(), route);
    co_return out;
}

QCoro::Task<QList<PaymentMethod>> ApiService::fetchPaymentMethods()
{
    const auto &l10n = appLocalizations();
    QList<PaymentMethod> out;
    auto route = [&]() -> QCoro::Task<> {
        if (!m_token)
            panelroute::fail(l10n.notLoggedInCannotGetPaymentMethod());
        if (_isPpanel()) {
            auto call = ppanelHttp().fetchPaymentMethods();
            out = co_await std::move(call);
        } else {
            RequestOptions o = RequestOptions::get(QStringLiteral("/user/order/getPaymentMethod"));
            o.setHeader("Content-Type", "application/x-www-form-urlencoded");
            o.acceptAllStatuses();
            auto send = m_http->send(o);
            const HttpResponse r = co_await std::move(send);
            const Json data = panelroute::judgeWrite(r, true, l10n.getPaymentMethodFailedServerError());
            if (!data.is_array())
                panelroute::fail(l10n.getPaymentMethodFailedServerError());
            out = panelroute::readRecord(l10n.getPaymentMethodFailed(), [&] {
                QList<PaymentMethod> methods;
                for (const Json &row : data) {
                    if (!row.is_object())
                        throw std::invalid_argument("payment method: not an object");
                    methods.push_back(PaymentMethod::fromJson(row));
                }
                return methods;
            });
        }
    };
    co_await panelroute::guarded(l10n.getPaymentMethodFailed(), route);
    co_return out;
}

HeaderList ApiService::_checkoutContextHeaders() const
{
    const QString base = currentApiBaseUrl().value_or(m_http->options().baseUrl).trimmed();
    if (base.isEmpty())
        return {};
    const QUrl url(base, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return {};
    const QString origin = PpanelAdapters::originOf(url);
    return {{"Origin", origin.toUtf8()}, {"Referer", (origin + QLatin1Char('/')).toUtf8()}};
}

QCoro::Task<Json> ApiService::submitPayment(QString tradeNo, qint64 paymentMethodId)
{
    const auto &l10n = appLocalizations();
    Json out;
    auto route = [&]() -> QCoro::Task<> {
        if (!m_token)
            panelroute::fail(l10n.notLoggedInCannotSubmitPayment());
        if (_isPpanel()) {
            const QString returnUrl = PpanelAdapters::checkoutReturnUrl(currentApiBaseUrl().value_or(QString()), tradeNo).value_or(QString());
            auto call = ppanelHttp().submitPayment(tradeNo, *m_token, returnUrl);
            out = co_await std::move(call);
        } else {
            RequestOptions o = panelroute::formPost(QStringLiteral("/user/order/checkout"), {{QStringLiteral("trade_no"), tradeNo},
                                                                                {QStringLiteral("method"), QString::number(paymentMethodId)}});
            o.setHeader("Authorization", m_token->toUtf8());
            for (const auto &[name, value] : _checkoutContextHeaders())
                o.setHeader(name, value);
            o.extra["noRetry"] = true;
            auto send = m_http->send(o);
            const HttpResponse r = co_await std::move(send);
            const Json data = panelroute::judgeWrite(r, true, l10n.submitPaymentFailedServerError());
            const Json &type = json::at(r.data, "type");
            qint64 kind = 1;
            if (type.is_number_integer()) {
                kind = type.get<qint64>();
            } else if (type.is_string()) {
                bool ok = false;
                const qint64 parsed = QString::fromStdString(type.get<std::string>()).trimmed().toLongLong(&ok);
                kind = ok ? parsed : 1;
            }
            out = Json{{"type", kind}, {"data", paneljson::textForm(data)}};
        }
    };
    co_await panelroute::guarded(l10n.submitPaymentFailed(), route);
    co_return out;
}

QCoro::Task<> ApiService::startNextSubscriptionPeriod()
{
    const auto &l10n = appLocalizations();
    auto route = [&]() -> QCoro::Task<> {
        if (!m_token)
            panelroute::fail(l10n.notLoggedInCannotGetSubscribe());
        if (_isPpanel()) {
            auto call = ppanelHttp().startNextSubscriptionPeriod();
            co_await std::move(call);
        } else {
            RequestOptions o = RequestOptions::post(QStringLiteral("/user/newPeriod"));
            o.setHeader("Content-Type", "application/x-www-form-urlencoded");
            o.acceptAllStatuses();
            auto send = m_http->send(o);
            const HttpResponse r = co_await std::move(send);
            if (!r.data.is_object())
                panelroute::fail(l10n.advanceNextPeriodFailed());
            const Json &data = json::at(r.data, "data");
            const QString text = paneljson::optionalText(json::at(r.data, "message")).value_or(QString());
            const bool ok = r.statusCode == 200 && !data.is_null() && !(data.is_boolean() && !data.get<bool>());
            if (!ok)
                panelroute::fail(text.isEmpty() ? l10n.advanceNextPeriodFailed() : text);
        }
    };
    co_await panelroute::guarded(l10n.advanceNextPeriodFailed(), route);
}
