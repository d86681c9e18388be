#pragma once
// The account page: its four views (loading, error, no message, content),
// the load and refresh of the user and subscription records, the user card
// and wallet strip, the help-and-support entries with their badges, and the
// logout. One AccountVM per shown page; QML makes it and calls start().

#include "l10n/status_text.h"
#include "models/plan.h"
#include "pages/account/account_rules.h"
#include "pagekit/panelkit/panel_view_model.h"

#include <QColor>
#include <QPointer>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>

class OverlayEntry;

// How the account page reaches the rest of the application; the app fills
// the defaults, tests replace them.
struct AccountHooks {
    // Pushes "/login" removing every other route; false without a navigator.
    std::function<bool()> toLoginRoute;
    // The logout confirmation: true for "Yes".
    std::function<QCoro::Task<bool>()> confirmLogout;
    // The top-up sheet; true when it closed with true.
    std::function<QCoro::Task<bool>(QObject *context)> openTopUp;
    // The plan detail page for a fetched plan.
    std::function<void(QObject *context, PlanDetail plan)> openPlanDetail;
    // The reset-traffic purchase for the current plan.
    std::function<void(QObject *context, qint64 planId)> openResetPurchase;
    // The modal "Getting plan info..." dialog; closeLoading closes it.
    std::function<void(QObject *context)> showLoading;
    std::function<void()> closeLoading;
    // A page of the entries in a side sheet (a pushed page on mobile).
    std::function<void(QObject *context, QUrl page, double maxWidth)> openSheet;

    static AccountHooks &defaults();
};

class AccountVM : public PanelViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int view READ view NOTIFY stateChanged)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY stateChanged)
    Q_PROPERTY(bool showFullEmail READ showFullEmail NOTIFY stateChanged)
    Q_PROPERTY(QString emailText READ emailText NOTIFY stateChanged)
    Q_PROPERTY(QVariantMap card READ card NOTIFY stateChanged)
    Q_PROPERTY(QString balanceText READ balanceText NOTIFY stateChanged)
    Q_PROPERTY(QString commissionText READ commissionText NOTIFY stateChanged)
    Q_PROPERTY(bool mobile READ mobile WRITE setMobile NOTIFY stateChanged)
    Q_PROPERTY(QStringList entries READ entries NOTIFY entriesChanged)
    // {key, label, icon, groupStart (a full divider above), divider (an inset one)};
    // announced only when the entries change, so the rows (and the gift-card
    // box with what was typed) stay while the page refreshes.
    Q_PROPERTY(QVariantList entryRows READ entryRows NOTIFY entriesChanged)
    Q_PROPERTY(QString ordersPill READ ordersPill NOTIFY badgesChanged)
    Q_PROPERTY(QString ticketsPill READ ticketsPill NOTIFY badgesChanged)
    Q_PROPERTY(bool ticketsDot READ ticketsDot NOTIFY badgesChanged)
    // Per entry key: {pill, dot} (supportEntryBadge), for every shown entry.
    Q_PROPERTY(QVariantMap entryBadges READ entryBadges NOTIFY badgesChanged)
    Q_PROPERTY(QColor warningOrange READ warningOrange CONSTANT)
public:
    static constexpr QRgb kWarningOrange = 0xFFE65100;
    QColor warningOrange() const { return QColor::fromRgba(kWarningOrange); }
    enum View { Loading = 0, Error = 1, NoMessage = 2, Content = 3 };
    Q_ENUM(View)
    static constexpr qint64 kPlanDetailTimeoutMs = 30000;

    AccountVM() : AccountVM(static_cast<PanelApi *>(nullptr)) {}
    explicit AccountVM(PanelApi *api, QObject *parent = nullptr, AccountHooks hooks = AccountHooks::defaults());

    int view() const;
    bool isLoading() const { return m_isLoading; }
    const std::optional<StatusText> &errorMessage() const { return m_errorMessage; }
    // The failure in the language of the moment.
    QString errorMessageText() const { return m_errorMessage ? m_errorMessage->text() : QString(); }
    const std::optional<UserInfo> &userInfo() const { return m_userInfo; }
    const std::optional<SubscribeInfo> &subscribeInfo() const { return m_subscribeInfo; }
    bool showFullEmail() const { return m_showFullEmail; }
    QString emailText() const;
    QVariantMap card() const;
    std::optional<UserCardValues> cardValues() const;
    QString balanceText() const;
    QString commissionText() const;
    QString formatPrice(qint64 cents) const;
    bool mobile() const { return m_mobile; }
    void setMobile(bool mobile);
    QStringList entries() const;
    QVariantList entryRows() const;
    QString ordersPill() const;
    QString ticketsPill() const;
    bool ticketsDot() const;
    QVariantMap entryBadges() const;

    // Never fail.
    QCoro::Task<> loadDataIfNeeded();
    QCoro::Task<> fetchData(bool immediate, bool silent);
    QCoro::Task<> performLogout();
    QCoro::Task<> handleLogout();
    QCoro::Task<> openBalanceRecharge(QObject *context);
    QCoro::Task<> navigateToPlanDetail(qint64 planId, QObject *context);
    // kind: "website" or "group".
    QCoro::Task<> launchUrl(QString kind);

    Q_INVOKABLE void start();
    // The title bar's refresh, pull to refresh and Retry.
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void toggleEmail();
    Q_INVOKABLE void logout();
    // The error view's Logout: sign-in without confirmation.
    Q_INVOKABLE void handleAuthExpired();
    Q_INVOKABLE void openTopUp(QObject *context);
    Q_INVOKABLE void buyPlan();
    Q_INVOKABLE void renew(QObject *context);
    Q_INVOKABLE void resetTraffic(QObject *context);
    // A help entry by its key (supportEntryKeys).
    Q_INVOKABLE void openEntry(const QString &key, QObject *context);
    // The gift-card box's success: the panel data refresh everywhere.
    Q_INVOKABLE void giftCardRedeemed();

signals:
    void badgesChanged();
    void entriesChanged();

private:
    void changed();
    void updateSubscriptionStatus();
    void openNamed(const QString &name, QObject *context);

    AccountHooks m_hooks;
    bool m_started = false;
    bool m_isLoading = true;
    std::optional<StatusText> m_errorMessage;
    std::optional<UserInfo> m_userInfo;
    std::optional<SubscribeInfo> m_subscribeInfo;
    bool m_showFullEmail = true;
    bool m_mobile = false;
    QStringList m_entryKeys;
    // Counts the results applied (loads, failures, cell records).
    quint64 m_applied = 0;
};

// The address of the page shown for an entry whose page is not built.
QUrl accountPendingPageUrl();
