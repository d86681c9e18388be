#include "view-gallery/subscription_card_demo.h"

#include "foundation/clock.h"

namespace {

// Answers nothing, except the refresh: held for "loading", refused for "failed".
class DemoPanelApi final : public PanelApi {
public:
    // Written by SubscriptionCardDemo::setScenario and read at each refresh; it is empty until a
    // scenario is chosen.
    QString scenario;

    // Serves every result type. This is a plain function, not a coroutine, and it has no return
    // statement, so it relies on throwError not coming back; the caller gets no task to await.
    template <typename T>
    static QCoro::Task<T> refused()
    {
        throwError(MessageException(QStringLiteral("demonstration")));
    }

    // Reports a session although no base URL is given, so the pictures count as signed in.
    bool hasSessionToken() const override { return true; }
    std::optional<QString> currentApiBaseUrl() const override { return std::nullopt; }
    // Sign-in, e-mail code and passwords: not offered by the pictures.
    bool isHostReady() const override { return true; }
    QCoro::Task<bool> checkAvailability(bool) override { return refused<bool>(); }
    QCoro::Task<> refreshRemoteConfigSilently() override { return done(); }
    PanelAvailabilityError availabilityError() const override { return {}; }
    QCoro::Task<Json> login(QString, QString, std::optional<QString>, std::optional<QString>, std::optional<QString>) override
    {
        return refused<Json>();
    }
    QCoro::Task<Json> fetchEmailWhitelistConfig() override { return refused<Json>(); }
    QCoro::Task<CaptchaResult> fetchPpanelCaptchaGenerate() override { return refused<CaptchaResult>(); }
    QCoro::Task<> sendEmailVerify(QString, bool) override { return refused<void>(); }
    QCoro::Task<> resetPassword(std::optional<QString>, std::optional<QString>, std::optional<QString>, QString, QString, QString) override
    {
        return refused<void>();
    }
    QCoro::Task<bool> changePassword(QString, QString) override { return refused<bool>(); }
    QCoro::Task<PlanResponse> fetchPlans() override { return refused<PlanResponse>(); }
    QCoro::Task<PlanDetail> fetchPlanDetail(qint64) override { return refused<PlanDetail>(); }
    QCoro::Task<Json> checkCoupon(QString, qint64) override { return refused<Json>(); }
    QCoro::Task<PpanelOrderPre> previewPpanelOrder(std::optional<QString>, qint64, qint64, qint64) override { return refused<PpanelOrderPre>(); }
    QCoro::Task<QString> createOrder(qint64, QString, std::optional<QString>) override { return refused<QString>(); }
    QCoro::Task<PpanelOrderCreation> createPpanelPlanOrderWithPayment(std::optional<QString>, qint64, QString, qint64,
                                                                      std::optional<qint64>) override
    {
        return refused<PpanelOrderCreation>();
    }
    QCoro::Task<OrderResponse> fetchOrders() override { return refused<OrderResponse>(); }
    QCoro::Task<OrderDetail> fetchOrderDetail(QString) override { return refused<OrderDetail>(); }
    QCoro::Task<QList<PaymentMethod>> fetchPaymentMethods() override { return refused<QList<PaymentMethod>>(); }
    QCoro::Task<Json> submitPayment(QString, qint64) override { return refused<Json>(); }
    QCoro::Task<qint64> checkOrderStatus(QString) override { return refused<qint64>(); }
    QCoro::Task<bool> cancelOrder(QString) override { return refused<bool>(); }
    QCoro::Task<QString> createBalanceRechargeOrder(qint64, qint64) override { return refused<QString>(); }
    QCoro::Task<PpanelOrderCreation> createPpanelBalanceRechargeOrder(qint64, qint64) override { return refused<PpanelOrderCreation>(); }
    QCoro::Task<UserInfoResponse> fetchUserInfo() override { return refused<UserInfoResponse>(); }
    QCoro::Task<> startNextSubscriptionPeriod() override { return refused<void>(); }
    QCoro::Task<InviteCodeResponse> fetchInviteCodes() override { return refused<InviteCodeResponse>(); }
    QCoro::Task<> createInviteCode() override { return refused<void>(); }
    QCoro::Task<CommissionRecordsResponse> fetchCommissionDetails() override { return refused<CommissionRecordsResponse>(); }
    QCoro::Task<Json> fetchWithdrawConfig() override { return refused<Json>(); }
    QCoro::Task<bool> submitWithdraw(QString, QString) override { return refused<bool>(); }
    QCoro::Task<bool> transferCommission(qint64) override { return refused<bool>(); }
    QCoro::Task<bool> redeemGiftCard(QString) override { return refused<bool>(); }
    QCoro::Task<bool> redeemXboardGiftCard(QString) override { return refused<bool>(); }
    QCoro::Task<QList<TrafficLog>> fetchTrafficLogs() override { return refused<QList<TrafficLog>>(); }
    QCoro::Task<std::optional<MoreLinkConfig>> fetchMoreLinkConfig(QString) override
    {
        // Answers "no link" as a finished task instead of refusing. The lambda captures nothing,
        // so its coroutine does not depend on the temporary closure.
        return []() -> QCoro::Task<std::optional<MoreLinkConfig>> { co_return std::nullopt; }();
    }

    // These getters hand out the shared cell itself, not a copy of its value, so a write through
    // one holder is seen by the others.
    std::shared_ptr<cells::Cell<std::optional<UserInfo>>> userInfo() override { return m_user; }
    std::shared_ptr<cells::Cell<std::optional<SubscribeInfo>>> subscribeInfo() override { return m_subscribe; }
    std::shared_ptr<cells::Cell<QString>> currencySymbol() override { return m_currency; }
    std::shared_ptr<cells::Cell<SubscriptionStatus>> subscriptionStatus() override { return m_status; }
    void updateUserInfo(const UserInfo &info) override { m_user->set(info); }
    QCoro::Task<> refreshUserInfo() override { return done(); }
    void updateSubscribeInfo(const SubscribeInfo &info) override { m_subscribe->set(info); }
    QCoro::Task<> fetchSubscribeInfo(bool) override { return done(); }
    // The scenario is read when the call is made, so a later change does not affect a refresh
    // already held.
    QCoro::Task<> refreshPanelDataSilently(bool, bool, bool, bool) override
    {
        if (scenario == QLatin1String("failed"))
            return refused<void>();
        // The promise is passed as a parameter so that the coroutine keeps its own copy. A capture
        // would live in the temporary closure, which is gone once this statement ends, while the
        // coroutine is still waiting.
        if (scenario == QLatin1String("loading"))
            return [](Promise<> never) -> QCoro::Task<> { co_await never; }(m_held);
        return done();
    }
    void notifyPaymentSuccess() override {}
    // Ignored, so this call leaves m_status as it is whatever subscription is passed in.
    void syncSubscriptionStatus(const SubscribeInfo &) override {}
    QCoro::Task<> navigateToLoginAfterSessionExpired() override { return done(); }
    QCoro::Task<> clearLocalPanelSession() override { return done(); }
    QCoro::Task<> clearSubscriptionProfile() override { return done(); }
    std::shared_ptr<const RemoteConfig> remoteConfig() const override { return nullptr; }
    std::shared_ptr<cells::Cell<quint64>> remoteConfigRevision() override { return m_revision; }

private:
    // Gives a task that is already finished, for calls that should succeed without changing
    // anything.
    static QCoro::Task<> done() { co_return; }

    // Nothing in this class resolves it, so a "loading" refresh stays pending.
    Promise<> m_held;
    std::shared_ptr<cells::Cell<std::optional<UserInfo>>> m_user = std::make_shared<cells::Cell<std::optional<UserInfo>>>(QStringLiteral("demoUser"));
    std::shared_ptr<cells::Cell<std::optional<SubscribeInfo>>> m_subscribe =
        std::make_shared<cells::Cell<std::optional<SubscribeInfo>>>(QStringLiteral("demoSubscribe"));
    std::shared_ptr<cells::Cell<QString>> m_currency = std::make_shared<cells::Cell<QString>>(QStringLiteral("demoCurrency"), QStringLiteral("¥"));
    std::shared_ptr<cells::Cell<SubscriptionStatus>> m_status = std::make_shared<cells::Cell<SubscriptionStatus>>(QStringLiteral("demoStatus"));
    std::shared_ptr<cells::Cell<quint64>> m_revision = std::make_shared<cells::Cell<quint64>>(QStringLiteral("demoRevision"), 0);
};

} // namespace

// The card state takes a reference to the panel, so m_api must be initialised first; the header
// declares the members in that order.
SubscriptionCardDemo::SubscriptionCardDemo(QObject *parent)
    : QObject(parent), m_api(std::make_unique<DemoPanelApi>()), m_state(new UserSubscriptionCardState(*m_api, this))
{
}

SubscriptionCardDemo::~SubscriptionCardDemo()
{
    // Deleted by hand while m_api still exists. Left to the QObject parent, the card state would
    // be destroyed only after the members, with its panel already gone. Deleting a child also
    // removes it from its parent, so it is not deleted twice.
    delete m_state;
}

// Setting the current name again does nothing, so the times are not recomputed and no signal is
// sent. An unknown name gets the shared plan figures with the expiry that SubscribeInfo::empty()
// gives.
void SubscriptionCardDemo::setScenario(const QString &scenario)
{
    if (m_scenario == scenario)
        return;
    m_scenario = scenario;
    // The cast holds because the constructor creates m_api as a DemoPanelApi and nothing replaces
    // it.
    auto *api = static_cast<DemoPanelApi *>(m_api.get());
    // Stored before the cell and the signal below change, so a refresh started by either one
    // already follows the new scenario.
    api->scenario = scenario;
    // Milliseconds become whole seconds, the unit in which the expiry offsets below are counted.
    const qint64 nowSeconds = Clock::instance().nowMs() / 1000;
    constexpr qint64 kGb = 1LL << 30;
    SubscribeInfo info = SubscribeInfo::empty();
    info.plan = SubscriptionPlan{3, QStringLiteral("Premium"), std::nullopt};
    // Together u and d come to 75 of the 200 units, or 37.5%. Scenarios that replace d keep this
    // u: "soon" reaches 21 + 110 = 131 and "expired" 21 + 170 = 191.
    info.u = 21 * kGb;
    info.d = 54 * kGb;
    info.transferEnable = 200 * kGb;
    info.resetDay = 12;
    if (scenario == QLatin1String("normal")) {
        // Expiry is counted from the present, so the picture does not age: 86 days are 7,430,400
        // seconds ahead.
        info.expiredAt = nowSeconds + 86 * 86400;
    } else if (scenario == QLatin1String("soon")) {
        // Three days, or 259,200 seconds, falls inside the 7 days that this scenario stands for.
        info.expiredAt = nowSeconds + 3 * 86400;
        info.d = 110 * kGb;
    } else if (scenario == QLatin1String("expired")) {
        info.expiredAt = nowSeconds - 4 * 86400;
        info.d = 170 * kGb;
    } else if (scenario == QLatin1String("noplan")) {
        // Starts again from the empty record, which discards the plan and traffic figures set
        // above.
        info = SubscribeInfo::empty();
    }
    // For these two the cell is not written and keeps its earlier value; only the refresh behaves
    // differently.
    if (scenario != QLatin1String("loading") && scenario != QLatin1String("failed"))
        api->subscribeInfo()->set(info);
    emit scenarioChanged();
}
