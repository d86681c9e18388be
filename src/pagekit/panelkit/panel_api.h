#pragma once
// What the store and account screens use of the panel client: its
// operations (one declaration each, grouped as the client groups them), the
// panel cells they watch, the session helpers and the held remote
// configuration. Screens and view models talk to a PanelApi only, so a test
// hands them a FakePanelApi (tests/support/fake_panel_api.h) and completes
// each call by hand. RealPanelApi forwards to the application's client.
//
// Every operation fails with the text to show (a MessageException), or,
// rarely, another exception value; see userErrorText in error_funnel.h.

#include "common/panel/more_links.h"
#include "common/panel/ppanel_http.h"
#include "common/panel/ppanel_order_adapters.h"
#include "foundation/json.h"
#include "models/invite_code.h"
#include "models/knowledge.h"
#include "models/order.h"
#include "models/payment.h"
#include "models/plan.h"
#include "models/remote_config.h"
#include "models/subscribe_info.h"
#include "models/ticket.h"
#include "models/traffic_log.h"
#include "models/user_info.h"
#include "providers/cell.h"
#include "providers/subscription_status.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QString>

#include <exception>
#include <memory>
#include <optional>

class ApiService;
class ConfigService;
class PanelState;
class SupportApi;

// The configuration service's pending availability error.
struct PanelAvailabilityError {
    std::optional<QString> code; // "CONFIG_ERROR", "API_HOST_ERROR", "UNKNOWN_ERROR"
    std::optional<QString> configDetail;
    std::optional<QString> hostDetail;
};

class PanelApi {
public:
    virtual ~PanelApi() = default;

    // ---- client and session ----
    // Whether the client holds a session token (the signed-in user's).
    virtual bool hasSessionToken() const = 0;
    // The API root of the panel host in use; none before one is known.
    virtual std::optional<QString> currentApiBaseUrl() const = 0;

    // ---- sign-in (the sign-in pages) ----
    // A usable API host was validated less than five minutes ago.
    virtual bool isHostReady() const = 0;
    // Never fails; true when a usable API host is chosen.
    virtual QCoro::Task<bool> checkAvailability(bool forceRefresh) = 0;
    virtual QCoro::Task<> refreshRemoteConfigSilently() = 0;
    virtual PanelAvailabilityError availabilityError() const = 0;
    // The login answer's data; stores the session token.
    virtual QCoro::Task<Json> login(QString email, QString password, std::optional<QString> captcha, std::optional<QString> captchaId,
                                    std::optional<QString> cfToken) = 0;
    // The communication configuration, normalised.
    virtual QCoro::Task<Json> fetchEmailWhitelistConfig() = 0;
    // Second dialect only: a captcha picture and its id.
    virtual QCoro::Task<CaptchaResult> fetchPpanelCaptchaGenerate() = 0;

    // ---- e-mail code and passwords (registration, reset, change) ----
    // Mails a verification code to email (the reset's kind when forPasswordReset).
    virtual QCoro::Task<> sendEmailVerify(QString email, bool forPasswordReset) = 0;
    virtual QCoro::Task<> resetPassword(std::optional<QString> captcha, std::optional<QString> captchaId, std::optional<QString> cfToken,
                                        QString email, QString emailCode, QString password) = 0;
    // True when the panel accepted the new password.
    virtual QCoro::Task<bool> changePassword(QString oldPassword, QString newPassword) = 0;
    // Creates an account; the answer's data. cfToken is the second dialect's
    // Turnstile token, recaptcha the primary dialect's reCAPTCHA data. This
    // default fails: a seam that offers registration overrides it.
    virtual QCoro::Task<Json> registerAccount(std::optional<QString> captcha, std::optional<QString> captchaId,
                                              std::optional<QString> cfToken, QString email, std::optional<QString> emailCode,
                                              QString inviteCode, QString password, std::optional<QString> recaptcha);

    // ---- plans ----
    virtual QCoro::Task<PlanResponse> fetchPlans() = 0;
    virtual QCoro::Task<PlanDetail> fetchPlanDetail(qint64 planId) = 0;
    // The coupon's data (read it with Coupon::fromJson).
    virtual QCoro::Task<Json> checkCoupon(QString code, qint64 planId) = 0;
    // Second dialect only.
    // paymentId: the method whose fee the price includes; 0 for none.
    virtual QCoro::Task<PpanelOrderPre> previewPpanelOrder(std::optional<QString> couponCode, qint64 quantity, qint64 planId,
                                                           qint64 paymentId = 0) = 0;

    // ---- orders and payments ----
    // The new order's trade number.
    virtual QCoro::Task<QString> createOrder(qint64 planId, QString period, std::optional<QString> couponCode) = 0;
    // Second dialect only: the checkout data (or none) and the order number.
    virtual QCoro::Task<PpanelOrderCreation> createPpanelPlanOrderWithPayment(std::optional<QString> couponCode, qint64 paymentMethodId,
                                                                              QString period, qint64 planId,
                                                                              std::optional<qint64> quantity) = 0;
    virtual QCoro::Task<OrderResponse> fetchOrders() = 0;
    virtual QCoro::Task<OrderDetail> fetchOrderDetail(QString tradeNo) = 0;
    virtual QCoro::Task<QList<PaymentMethod>> fetchPaymentMethods() = 0;
    // {"type": integer, "data": text}.
    virtual QCoro::Task<Json> submitPayment(QString tradeNo, qint64 paymentMethodId) = 0;
    // 0 waiting, 1 paid and opening, 2 cancelled, 3 completed, 4 deduction.
    virtual QCoro::Task<qint64> checkOrderStatus(QString tradeNo) = 0;
    virtual QCoro::Task<bool> cancelOrder(QString tradeNo) = 0;
    // The new order's trade number.
    virtual QCoro::Task<QString> createBalanceRechargeOrder(qint64 amountCents, qint64 paymentMethodId) = 0;
    virtual QCoro::Task<PpanelOrderCreation> createPpanelBalanceRechargeOrder(qint64 amountCents, qint64 paymentMethodId) = 0;

    // ---- account, invites and commission ----
    virtual QCoro::Task<UserInfoResponse> fetchUserInfo() = 0;
    virtual QCoro::Task<> startNextSubscriptionPeriod() = 0;
    virtual QCoro::Task<InviteCodeResponse> fetchInviteCodes() = 0;
    virtual QCoro::Task<> createInviteCode() = 0;
    virtual QCoro::Task<CommissionRecordsResponse> fetchCommissionDetails() = 0;
    virtual QCoro::Task<Json> fetchWithdrawConfig() = 0;
    virtual QCoro::Task<bool> submitWithdraw(QString account, QString method) = 0;
    virtual QCoro::Task<bool> transferCommission(qint64 amountCents) = 0;

    // ---- gift cards, traffic, more links ----
    virtual QCoro::Task<bool> redeemGiftCard(QString code) = 0;
    virtual QCoro::Task<bool> redeemXboardGiftCard(QString code) = 0;
    virtual QCoro::Task<QList<TrafficLog>> fetchTrafficLogs() = 0;
    // Never fails: none for an empty source and for every failure.
    virtual QCoro::Task<std::optional<MoreLinkConfig>> fetchMoreLinkConfig(QString source) = 0;
    // The panel's notices as objects with the panel's keys, from the
    // client's 60-s copy unless forced. Fails with getNoticeFailed unless
    // the implementation serves notices.
    virtual QCoro::Task<QList<Json>> fetchNotices(bool forceRefresh);
    // The knowledge base in the panel's language code ("zh-CN", "en", ...).
    // Fail with getKnowledgeListFailed / getKnowledgeDetailFailed unless the
    // implementation serves them.
    virtual QCoro::Task<KnowledgeListResponse> fetchKnowledgeList(QString language);
    virtual QCoro::Task<KnowledgeDetailResponse> fetchKnowledgeDetail(qint64 id, QString language);

    // ---- tickets and the daily check-in ----
    // Each fails with its own fallback text unless the implementation serves
    // it. Create, reply and close give whether the panel accepted; the
    // check-in gives the text to show after a success.
    virtual QCoro::Task<QList<Ticket>> fetchTickets();
    virtual QCoro::Task<Ticket> fetchTicketDetail(qint64 id);
    // level: 0 low, 1 medium, 2 high.
    virtual QCoro::Task<bool> createTicket(QString subject, qint64 level, QString message);
    virtual QCoro::Task<bool> replyTicket(qint64 id, QString message);
    virtual QCoro::Task<bool> closeTicket(qint64 id);
    virtual QCoro::Task<QString> checkIn();

    // ---- panel cells ----
    virtual std::shared_ptr<cells::Cell<std::optional<UserInfo>>> userInfo() = 0;
    virtual std::shared_ptr<cells::Cell<std::optional<SubscribeInfo>>> subscribeInfo() = 0;
    // "¥" until the panel gives another symbol.
    virtual std::shared_ptr<cells::Cell<QString>> currencySymbol() = 0;
    virtual std::shared_ptr<cells::Cell<SubscriptionStatus>> subscriptionStatus() = 0;

    // ---- panel state operations ----
    // Sets the user cell and stores the record.
    virtual void updateUserInfo(const UserInfo &info) = 0;
    // Requests the user anew; a lost session goes to sign-in, other failures are swallowed.
    virtual QCoro::Task<> refreshUserInfo() = 0;
    // Sets the subscription cell and stores the record.
    virtual void updateSubscribeInfo(const SubscribeInfo &info) = 0;
    // Never fails; a lost session goes to sign-in.
    virtual QCoro::Task<> fetchSubscribeInfo(bool forceRefresh) = 0;
    // The refresh coordinator (PanelAction.refreshPanelDataSilently).
    virtual QCoro::Task<> refreshPanelDataSilently(bool force, bool includeSubscribe, bool includeCurrency, bool swallowErrors) = 0;
    // PanelRefreshSignal.notifyPaymentSuccess.
    virtual void notifyPaymentSuccess() = 0;
    // Sets the subscription status cell from the record.
    virtual void syncSubscriptionStatus(const SubscribeInfo &info) = 0;

    // ---- session helpers ----
    // Forgets the session and opens "/login"; a second call while one runs does nothing.
    virtual QCoro::Task<> navigateToLoginAfterSessionExpired() = 0;
    virtual QCoro::Task<> clearLocalPanelSession() = 0;
    virtual QCoro::Task<> clearSubscriptionProfile() = 0;

    // ---- remote configuration ----
    // The remote configuration held now; none before the first load.
    virtual std::shared_ptr<const RemoteConfig> remoteConfig() const = 0;
    // Watchers are told of every configuration applied (or dropped).
    virtual std::shared_ptr<cells::Cell<quint64>> remoteConfigRevision() = 0;

    // ---- derived from the held configuration ----
    // The held configuration declares the second panel dialect.
    bool isSecondDialect() const;
    // Purchases are offered: no configuration held, or its "Store" is not 0.
    bool canShowStore() const;

    // ---- pure helpers (same for every implementation) ----
    static bool isSessionInvalidApiError(const std::exception_ptr &error);
    static bool isSessionInvalidApiError(const QString &text);
    static QString localizePanelOrderMessage(const QString &text);
    static bool messageIndicatesPendingOrder(const QString &text);
    static bool isSubscriptionPlanNotExistError(const std::exception_ptr &error);
    // The plan is not on sale, is the user's own and the subscription expired.
    static bool isPanelExpiredRenewBlocked(const PlanDetail &plan, const std::optional<SubscribeInfo> &info);
    std::optional<QString> resolvePanelStaticAssetUrl(const std::optional<QString> &text) const;
};

// The application's panel client behind the interface.
struct RealPanelApiParts {
    ApiService *api = nullptr;
    SupportApi *support = nullptr;
    PanelState *panel = nullptr;
    ConfigService *config = nullptr;
};

class RealPanelApi final : public PanelApi {
public:
    // Every part must outlive the adapter.
    explicit RealPanelApi(RealPanelApiParts parts);
    ~RealPanelApi() override;

    bool hasSessionToken() const override;
    std::optional<QString> currentApiBaseUrl() const override;

    bool isHostReady() const override;
    QCoro::Task<bool> checkAvailability(bool forceRefresh) override;
    QCoro::Task<> refreshRemoteConfigSilently() override;
    PanelAvailabilityError availabilityError() const override;
    QCoro::Task<Json> login(QString email, QString password, std::optional<QString> captcha, std::optional<QString> captchaId,
                            std::optional<QString> cfToken) override;
    QCoro::Task<Json> fetchEmailWhitelistConfig() override;
    QCoro::Task<CaptchaResult> fetchPpanelCaptchaGenerate() override;

    QCoro::Task<> sendEmailVerify(QString email, bool forPasswordReset) override;
    QCoro::Task<> resetPassword(std::optional<QString> captcha, std::optional<QString> captchaId, std::optional<QString> cfToken, QString email,
                                QString emailCode, QString password) override;
    QCoro::Task<bool> changePassword(QString oldPassword, QString newPassword) override;
    QCoro::Task<Json> registerAccount(std::optional<QString> captcha, std::optional<QString> captchaId, std::optional<QString> cfToken,
                                      QString email, std::optional<QString> emailCode, QString inviteCode, QString password,
                                      std::optional<QString> recaptcha) override;

    QCoro::Task<PlanResponse> fetchPlans() override;
    QCoro::Task<PlanDetail> fetchPlanDetail(qint64 planId) override;
    QCoro::Task<Json> checkCoupon(QString code, qint64 planId) override;
    QCoro::Task<PpanelOrderPre> previewPpanelOrder(std::optional<QString> couponCode, qint64 quantity, qint64 planId,
                                                   qint64 paymentId = 0) override;

    QCoro::Task<QString> createOrder(qint64 planId, QString period, std::optional<QString> couponCode) override;
    QCoro::Task<PpanelOrderCreation> createPpanelPlanOrderWithPayment(std::optional<QString> couponCode, qint64 paymentMethodId,
                                                                      QString period, qint64 planId,
                                                                      std::optional<qint64> quantity) override;
    QCoro::Task<OrderResponse> fetchOrders() override;
    QCoro::Task<OrderDetail> fetchOrderDetail(QString tradeNo) override;
    QCoro::Task<QList<PaymentMethod>> fetchPaymentMethods() override;
    QCoro::Task<Json> submitPayment(QString tradeNo, qint64 paymentMethodId) override;
    QCoro::Task<qint64> checkOrderStatus(QString tradeNo) override;
    QCoro::Task<bool> cancelOrder(QString tradeNo) override;
    QCoro::Task<QString> createBalanceRechargeOrder(qint64 amountCents, qint64 paymentMethodId) override;
    QCoro::Task<PpanelOrderCreation> createPpanelBalanceRechargeOrder(qint64 amountCents, qint64 paymentMethodId) override;

    QCoro::Task<UserInfoResponse> fetchUserInfo() override;
    QCoro::Task<> startNextSubscriptionPeriod() override;
    QCoro::Task<InviteCodeResponse> fetchInviteCodes() override;
    QCoro::Task<> createInviteCode() override;
    QCoro::Task<CommissionRecordsResponse> fetchCommissionDetails() override;
    QCoro::Task<Json> fetchWithdrawConfig() override;
    QCoro::Task<bool> submitWithdraw(QString account, QString method) override;
    QCoro::Task<bool> transferCommission(qint64 amountCents) override;

    QCoro::Task<bool> redeemGiftCard(QString code) override;
    QCoro::Task<bool> redeemXboardGiftCard(QString code) override;
    QCoro::Task<QList<TrafficLog>> fetchTrafficLogs() override;
    QCoro::Task<std::optional<MoreLinkConfig>> fetchMoreLinkConfig(QString source) override;
    QCoro::Task<QList<Json>> fetchNotices(bool forceRefresh) override;
    QCoro::Task<KnowledgeListResponse> fetchKnowledgeList(QString language) override;
    QCoro::Task<KnowledgeDetailResponse> fetchKnowledgeDetail(qint64 id, QString language) override;
    QCoro::Task<QList<Ticket>> fetchTickets() override;
    QCoro::Task<Ticket> fetchTicketDetail(qint64 id) override;
    QCoro::Task<bool> createTicket(QString subject, qint64 level, QString message) override;
    QCoro::Task<bool> replyTicket(qint64 id, QString message) override;
    QCoro::Task<bool> closeTicket(qint64 id) override;
    QCoro::Task<QString> checkIn() override;

    std::shared_ptr<cells::Cell<std::optional<UserInfo>>> userInfo() override;
    std::shared_ptr<cells::Cell<std::optional<SubscribeInfo>>> subscribeInfo() override;
    std::shared_ptr<cells::Cell<QString>> currencySymbol() override;
    std::shared_ptr<cells::Cell<SubscriptionStatus>> subscriptionStatus() override;

    void updateUserInfo(const UserInfo &info) override;
    QCoro::Task<> refreshUserInfo() override;
    void updateSubscribeInfo(const SubscribeInfo &info) override;
    QCoro::Task<> fetchSubscribeInfo(bool forceRefresh) override;
    QCoro::Task<> refreshPanelDataSilently(bool force, bool includeSubscribe, bool includeCurrency, bool swallowErrors) override;
    void notifyPaymentSuccess() override;
    void syncSubscriptionStatus(const SubscribeInfo &info) override;

    QCoro::Task<> navigateToLoginAfterSessionExpired() override;
    QCoro::Task<> clearLocalPanelSession() override;
    QCoro::Task<> clearSubscriptionProfile() override;

    std::shared_ptr<const RemoteConfig> remoteConfig() const override;
    std::shared_ptr<cells::Cell<quint64>> remoteConfigRevision() override;

private:
    RealPanelApiParts m_parts;
    std::shared_ptr<cells::Cell<quint64>> m_configRevision;
    QMetaObject::Connection m_configWatch;
};

// The run's panel seam (installed by the composition root); null before.
PanelApi *panelApi();
void setPanelApi(PanelApi *api);
