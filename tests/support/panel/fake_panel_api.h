#pragma once
// A PanelApi for tests: every operation is recorded with its arguments and
// stays pending until the test completes or fails it, in any order
// (complete("fetchPlans", value), completeJson(...), fail(...)). The cells
// are the fake's own; setters fill them. Session helpers complete at once and
// are counted. QML tests reach the same calls through the invokables.

#include "foundation/async.h"
#include "foundation/errors.h"
#include "pagekit/panelkit/panel_api.h"

#include <QObject>
#include <QStringList>
#include <QVariantList>

#include <any>
#include <functional>
#include <memory>

class FakePanelApi : public QObject, public PanelApi {
    Q_OBJECT
public:
    explicit FakePanelApi(QObject *parent = nullptr);
    ~FakePanelApi() override;

    // ---- what the code under test called ----
    // Every operation name in call order (pending or settled).
    Q_INVOKABLE QStringList calls() const;
    Q_INVOKABLE int callCount(const QString &op) const;
    Q_INVOKABLE int pendingCount(const QString &op) const;
    // Arguments of the nth call of op (all calls, oldest first).
    Q_INVOKABLE QVariantList args(const QString &op, int nth = 0) const;
    Q_INVOKABLE void clearCalls();
    // Forgets every call (pending ones never settle), empties the cells and holds a token again.
    Q_INVOKABLE void reset();

    // ---- settling pending calls (nth: among the pending calls of op, oldest first) ----
    template <typename T>
    bool complete(const QString &op, T value, int nth = 0)
    {
        auto *call = pending(op, nth);
        if (!call)
            return false;
        auto *promise = std::any_cast<Promise<T>>(&call->promise);
        if (!promise)
            return false;
        call->settled = true;
        return promise->complete(std::move(value));
    }
    // For operations without a result.
    Q_INVOKABLE bool completeVoid(const QString &op, int nth = 0);
    // The result read from JSON (the record's own reader; texts, numbers and
    // booleans as themselves).
    bool completeJson(const QString &op, const Json &value, int nth = 0);
    Q_INVOKABLE bool completeJsonText(const QString &op, const QString &jsonText, int nth = 0);
    // Fails with a MessageException of text.
    Q_INVOKABLE bool fail(const QString &op, const QString &text, int nth = 0);
    bool failWith(const QString &op, std::exception_ptr error, int nth = 0);

    // ---- state the test sets ----
    Q_INVOKABLE void setSessionToken(bool held) { m_token = held; }
    Q_INVOKABLE void setHostReady(bool ready) { m_hostReady = ready; }
    void setAvailabilityError(PanelAvailabilityError error) { m_availabilityError = std::move(error); }
    void setApiBaseUrl(std::optional<QString> url) { m_baseUrl = std::move(url); }
    void setRemoteConfig(std::shared_ptr<const RemoteConfig> config);
    Q_INVOKABLE void setRemoteConfigJsonText(const QString &jsonText);
    Q_INVOKABLE void setSubscribeInfoJsonText(const QString &jsonText);
    Q_INVOKABLE void setUserInfoJsonText(const QString &jsonText);

    // ---- PanelApi ----
    bool hasSessionToken() const override { return m_token; }
    std::optional<QString> currentApiBaseUrl() const override { return m_baseUrl; }

    // Sign-in: held like the others ("checkAvailability", "login", ...); a
    // captcha result reads {"id": text, "image": Base64 text}.
    bool isHostReady() const override { return m_hostReady; }
    QCoro::Task<bool> checkAvailability(bool forceRefresh) override;
    QCoro::Task<> refreshRemoteConfigSilently() override;
    PanelAvailabilityError availabilityError() const override { return m_availabilityError; }
    QCoro::Task<Json> login(QString email, QString password, std::optional<QString> captcha, std::optional<QString> captchaId,
                            std::optional<QString> cfToken) override;
    QCoro::Task<Json> fetchEmailWhitelistConfig() override;
    QCoro::Task<CaptchaResult> fetchPpanelCaptchaGenerate() override;

    // E-mail code and passwords: held like the others.
    QCoro::Task<> sendEmailVerify(QString email, bool forPasswordReset) override;
    QCoro::Task<> resetPassword(std::optional<QString> captcha, std::optional<QString> captchaId, std::optional<QString> cfToken, QString email,
                                QString emailCode, QString password) override;
    QCoro::Task<bool> changePassword(QString oldPassword, QString newPassword) override;
    // Held as "registerAccount"; arguments in order, absent ones as null.
    QCoro::Task<Json> registerAccount(std::optional<QString> captcha, std::optional<QString> captchaId, std::optional<QString> cfToken,
                                      QString email, std::optional<QString> emailCode, QString inviteCode, QString password,
                                      std::optional<QString> recaptcha) override;

    QCoro::Task<PlanResponse> fetchPlans() override;
    QCoro::Task<PlanDetail> fetchPlanDetail(qint64 planId) override;
    QCoro::Task<Json> checkCoupon(QString code, qint64 planId) override;
    // Records the payment id as a fourth argument only when it is not 0.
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
    // Held as "fetchNotices" with the force flag; completes with a JSON list.
    QCoro::Task<QList<Json>> fetchNotices(bool forceRefresh) override;
    // Held as "fetchKnowledgeList" (language) and "fetchKnowledgeDetail" (id,
    // language); complete with the record or its JSON ({"data": ...}).
    QCoro::Task<KnowledgeListResponse> fetchKnowledgeList(QString language) override;
    QCoro::Task<KnowledgeDetailResponse> fetchKnowledgeDetail(qint64 id, QString language) override;
    // Held as "fetchTickets" (a JSON list of tickets), "fetchTicketDetail",
    // "createTicket", "replyTicket", "closeTicket" (booleans) and "checkIn" (a text).
    QCoro::Task<QList<Ticket>> fetchTickets() override;
    QCoro::Task<Ticket> fetchTicketDetail(qint64 id) override;
    QCoro::Task<bool> createTicket(QString subject, qint64 level, QString message) override;
    QCoro::Task<bool> replyTicket(qint64 id, QString message) override;
    QCoro::Task<bool> closeTicket(qint64 id) override;
    QCoro::Task<QString> checkIn() override;

    std::shared_ptr<cells::Cell<std::optional<UserInfo>>> userInfo() override { return m_userInfo; }
    std::shared_ptr<cells::Cell<std::optional<SubscribeInfo>>> subscribeInfo() override { return m_subscribeInfo; }
    std::shared_ptr<cells::Cell<QString>> currencySymbol() override { return m_currency; }
    std::shared_ptr<cells::Cell<SubscriptionStatus>> subscriptionStatus() override { return m_status; }

    void updateUserInfo(const UserInfo &info) override;
    QCoro::Task<> refreshUserInfo() override;
    void updateSubscribeInfo(const SubscribeInfo &info) override;
    QCoro::Task<> fetchSubscribeInfo(bool forceRefresh) override;
    QCoro::Task<> refreshPanelDataSilently(bool force, bool includeSubscribe, bool includeCurrency, bool swallowErrors) override;
    void notifyPaymentSuccess() override;
    void syncSubscriptionStatus(const SubscribeInfo &info) override;

    // Recorded and completed at once.
    QCoro::Task<> navigateToLoginAfterSessionExpired() override;
    QCoro::Task<> clearLocalPanelSession() override;
    QCoro::Task<> clearSubscriptionProfile() override;

    std::shared_ptr<const RemoteConfig> remoteConfig() const override { return m_config; }
    std::shared_ptr<cells::Cell<quint64>> remoteConfigRevision() override { return m_configRevision; }

private:
    struct Call {
        QString op;
        QVariantList args;
        bool settled = false;
        std::any promise;
        std::function<bool(std::exception_ptr)> fail;
        std::function<bool(const Json &)> completeJson;
        std::function<bool()> completeVoid;
    };
    Call *pending(const QString &op, int nth);
    template <typename T>
    QCoro::Task<T> hold(QString op, QVariantList args);
    void record(QString op, QVariantList args);

    std::vector<std::unique_ptr<Call>> m_calls;
    bool m_token = true;
    bool m_hostReady = false;
    PanelAvailabilityError m_availabilityError;
    std::optional<QString> m_baseUrl;
    std::shared_ptr<const RemoteConfig> m_config;
    std::shared_ptr<cells::Cell<std::optional<UserInfo>>> m_userInfo;
    std::shared_ptr<cells::Cell<std::optional<SubscribeInfo>>> m_subscribeInfo;
    std::shared_ptr<cells::Cell<QString>> m_currency;
    std::shared_ptr<cells::Cell<SubscriptionStatus>> m_status;
    std::shared_ptr<cells::Cell<quint64>> m_configRevision;
};
