#pragma once
// The action section of the dashboard's subscription card: up to three
// buttons (renew or buy, reset traffic, start the next period early), the
// rules that choose them, their labels and the way they stack, and what each
// press does. The card's QML creates one SubscriptionActionsState over its
// UserSubscriptionCardState.

#include "models/plan.h"
#include "pages/dashboard/subscription_card.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>

// Which buttons show for a record (none: the cell is empty) at nowMs.
struct SubscriptionActionsView {
    bool renewOrBuy = false;
    bool reset = false;
    bool advance = false;
    // Renew or buy: "Buy a plan" (no plan) or a renew label, emphasized.
    bool buy = false;
    QString renewLabel;
    int count() const { return int(renewOrBuy) + int(reset) + int(advance); }
};
SubscriptionActionsView subscriptionActionsView(const std::optional<SubscribeInfo> &info, bool canShowStore, qint64 nowMs);
// Two or three buttons stand one under the other below a width of 360, and
// three always do.
bool subscriptionActionsStacked(int count, double width);
// The snack bar text of a failed plan detail fetch (after "Failed to get
// plan info: "). requestTimedOut: the 30 s wait itself ran out.
QString planDetailFailureText(const QString &errorText, bool requestTimedOut);
// The snack bar text of a failed next-period start: the panel's detail alone.
QString advanceNextPeriodErrorText(const QString &errorText);
// The panel says the plan does not exist (also as a request error's body).
bool isPlanNotExistError(const std::exception_ptr &error);

// What a press opens; the app installs the store's pages, tests recorders.
struct SubscriptionActionHooks {
    // The non-dismissible "Getting plan info..." dialog; the function returned closes it.
    std::function<std::function<void()>(QObject *context)> showLoading;
    // Pushes the plan detail page for the fetched plan.
    std::function<void(QObject *context, PlanDetail plan)> openPlanDetail;
    // The reset-traffic purchase (it reports its own failures).
    std::function<void(QObject *context, qint64 planId)> startResetPurchase;
    // The next-period confirmation: true confirmed.
    std::function<QCoro::Task<std::optional<bool>>()> confirmAdvance;

    static SubscriptionActionHooks &defaults();
};

class SubscriptionActionsState : public PanelViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(UserSubscriptionCardState *card READ card WRITE setCard NOTIFY cardChanged)
    Q_PROPERTY(bool showRenewOrBuy READ showRenewOrBuy NOTIFY stateChanged)
    Q_PROPERTY(bool showReset READ showReset NOTIFY stateChanged)
    Q_PROPERTY(bool showAdvance READ showAdvance NOTIFY stateChanged)
    Q_PROPERTY(int count READ count NOTIFY stateChanged)
    Q_PROPERTY(bool buy READ buy NOTIFY stateChanged)
    Q_PROPERTY(QString renewLabel READ renewLabel NOTIFY stateChanged)
    Q_PROPERTY(bool advancing READ advancing NOTIFY stateChanged)
public:
    static constexpr qint64 kPlanDetailTimeoutMs = 30000;

    explicit SubscriptionActionsState(QObject *parent = nullptr) : PanelViewModel(nullptr, parent) {}
    explicit SubscriptionActionsState(PanelApi &api, QObject *parent = nullptr) : PanelViewModel(&api, parent) {}

    UserSubscriptionCardState *card() const { return m_card; }
    void setCard(UserSubscriptionCardState *card);
    void setHooks(SubscriptionActionHooks hooks) { m_hooks = std::move(hooks); }

    SubscriptionActionsView view() const;
    bool showRenewOrBuy() const { return view().renewOrBuy; }
    bool showReset() const { return view().reset; }
    bool showAdvance() const { return view().advance; }
    int count() const { return view().count(); }
    bool buy() const { return view().buy; }
    QString renewLabel() const { return view().renewLabel; }
    bool advancing() const { return m_card && m_card->advancing(); }
    Q_INVOKABLE bool stacked(double width) const { return subscriptionActionsStacked(count(), width); }

    Q_INVOKABLE void renewOrBuy(QObject *context);
    Q_INVOKABLE void resetTraffic(QObject *context);
    Q_INVOKABLE void advanceNextPeriod();

    QCoro::Task<> navigateToPlanDetail(qint64 planId, QObject *context);
    QCoro::Task<> runAdvanceNextPeriod();

signals:
    void cardChanged();

private:
    bool canShowStore() const;
    std::optional<SubscribeInfo> record() const;

    QPointer<UserSubscriptionCardState> m_card;
    QMetaObject::Connection m_cardWatch;
    std::optional<cells::Subscription> m_subscription;
    SubscriptionActionHooks m_hooks = SubscriptionActionHooks::defaults();
};
