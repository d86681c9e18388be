#pragma once
// The client of the second panel dialect: its requests go out on the panel
// client's web client (base address, token, limits, replays), its answers are
// read through the envelope helpers and turned into what the primary dialect
// gives. This part holds the caches and the account routes (sign-in,
// registration, password reset and change, e-mail codes, captcha, site
// configuration).

#include "common/panel/http_client.h"
#include "common/panel/ppanel_order_adapters.h"
#include "models/order.h"
#include "models/payment.h"
#include "models/plan.h"
#include "models/subscribe_info.h"
#include "models/user_info.h"

#include <QList>

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

// A refusal of the second dialect: the server's text and the envelope code.
class PpanelRefusal : public MessageException {
public:
    PpanelRefusal(QString text, std::optional<qint64> code) : MessageException(std::move(text)), m_code(code) {}
    QString kindName() const override { return QStringLiteral("PpanelRefusal"); }
    const std::optional<qint64> &code() const { return m_code; }

private:
    std::optional<qint64> m_code;
};

struct CaptchaResult {
    QString id;
    std::optional<QByteArray> imageBytes;
};

class PpanelHttp {
public:
    explicit PpanelHttp(HttpClient &client) : m_client(client) {}

    void clearCaches();

    QCoro::Task<Json> login(QString email, QString password, QString captcha, QString captchaId, QString cfToken);
    QCoro::Task<Json> registerAccount(QString captcha, QString captchaId, QString cfToken, QString email, QString emailCode,
                                      QString inviteCode, QString password);
    QCoro::Task<> resetPassword(QString captcha, QString captchaId, QString cfToken, QString email, QString emailCode, QString password);
    QCoro::Task<> sendEmailVerify(QString email, bool forPasswordReset);
    QCoro::Task<bool> changePassword(QString oldPassword, QString newPassword);
    QCoro::Task<CaptchaResult> captchaGenerate();
    QCoro::Task<Json> fetchSiteConfigAsCommConfig(std::optional<CancelToken> cancelToken);
    QCoro::Task<Json> loadSiteConfigForWithdraw();

    // ---- plans, orders, checkout and payments (ppanel_orders.cpp) ----
    QCoro::Task<PlanResponse> fetchPlans(std::optional<CancelToken> cancelToken);
    QCoro::Task<Json> _fetchSubscribeCatalog(std::optional<CancelToken> cancelToken);
    QCoro::Task<Json> fetchPlanDetailJson(qint64 planId, std::optional<CancelToken> cancelToken);
    QCoro::Task<Json> checkCoupon(QString code, qint64 planId);
    QCoro::Task<OrderResponse> fetchOrders();
    QCoro::Task<OrderDetail> fetchOrderDetail(QString orderNo);
    QCoro::Task<qint64> checkOrderStatus(QString orderNo);
    // The price preview; its "payment" is the method whose fee the price
    // includes. The server adds that method's fee and fails ("Database query
    // error") for an id no method has; 0 means no method and no fee (the
    // balance method is -1, added methods count from 1).
    QCoro::Task<PpanelOrderPre> previewOrder(std::optional<QString> coupon, qint64 quantity, qint64 planId, qint64 paymentId = 0);
    QCoro::Task<QString> createOrder(qint64 planId, QString period, std::optional<QString> coupon);
    QCoro::Task<PpanelOrderCreation> purchasePlanWithPayment(std::optional<QString> coupon, qint64 paymentId, QString period, qint64 planId,
                                                             std::optional<qint64> quantity);
    QCoro::Task<PpanelOrderCreation> createBalanceRechargeOrder(qint64 amount, qint64 paymentId);
    QCoro::Task<> startNextSubscriptionPeriod();
    QCoro::Task<bool> cancelOrder(QString orderNo);
    QCoro::Task<Json> submitPayment(QString orderNo, QString token, QString returnUrl);
    QCoro::Task<QList<PaymentMethod>> fetchPaymentMethods();
    static QString _orderNoFromResponse(const HttpResponse &response);
    static std::optional<Json> _checkoutMapFromResponse(const HttpResponse &response);
    // Account data (ppanel_account.cpp).
    QCoro::Task<UserInfoResponse> fetchUserInfo();
    QCoro::Task<Json> _fetchUserRawMap();
    // Without site data, the site configuration is loaded (failures ignored).
    QCoro::Task<SubscribeResponse> fetchSubscribeInfo(std::optional<Json> siteData = std::nullopt);
    // Legacy notice objects of every page, newest first.
    QCoro::Task<Json> fetchNotices();
    QCoro::Task<std::optional<QList<qint64>>> fetchUserStat();

    // Paged lists (orders, announcements) are read page by page of this
    // size until the answer's total, at most this many pages.
    static constexpr qint64 kListPageSize = 50;
    static constexpr qint64 kMaxListPages = 200;

    // Process-wide subscription row of the last subscription answer.
    static std::optional<qint64> cachedUserSubscribeId;
    static std::optional<Json> cachedUserSubscribeRow;

    static RequestOptions readOptions(const QString &method, const QString &path);
    static RequestOptions jsonOptions(const QString &method, const QString &path);
    static RequestOptions mutatingJsonOptions(const QString &method, const QString &path);

    // Captcha answer decoding.
    static std::pair<QString, std::optional<QByteArray>> parseCaptchaGenerateData(const Json &data);
    static std::optional<QByteArray> decodeCaptchaImage(const Json &value);

private:
    // Sends on the panel client; an answer whose envelope says the session is
    // lost (codes 40002 to 40005) fails with that code, whatever the route.
    QCoro::Task<HttpResponse> sendChecked(RequestOptions options);
    // Reads a paged list (GET `path`, kListPageSize rows a page) page by page
    // until the answer's total, at most kMaxListPages pages. `takePage` checks
    // one page's answer (it throws the route's error) and keeps its rows,
    // returning how many the page held; an empty page ends the list.
    QCoro::Task<> readAllPages(QString path, std::function<qint64(const HttpResponse &)> takePage);

    HttpClient &m_client;
    std::optional<Json> m_cachedSiteConfig;
    std::optional<QString> m_cachedSiteConfigBaseUrl;
    std::optional<Json> m_cachedCatalog;
    std::optional<QString> m_cachedCatalogLanguage;
};
