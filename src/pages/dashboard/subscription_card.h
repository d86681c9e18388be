#pragma once
// The subscription card of the dashboard's bottom panel: its first load, the
// values it draws from the subscription cell and the colours that carry the
// subscription's state. The card's QML creates one UserSubscriptionCardState
// and calls start() once; the state lives as long as the card.

#include "models/subscribe_info.h"
#include "pagekit/panelkit/panel_view_model.h"

#include <QColor>
#include <QtQml/qqmlregistration.h>

#include <optional>

// What the card draws for a subscription record (none: the cell is empty) at
// the time nowMs.
struct SubscriptionCardValues {
    enum class UsageTone { status, orange, error };

    qint64 usedBytes = 0;
    qint64 totalBytes = 0;
    double usageRatio = 0;
    int percent = 0;
    bool hasExpiry = false;
    qint64 daysLeft = 0;
    bool expiringSoon = false; // 0 <= days left <= 7
    bool expired = false;      // days left < 0
    bool pastExpiry = false;   // now is after the expiry (the text reads "Expired")
    std::optional<qint64> planId;
    // The expiry value in the accent colour (else the error colour).
    bool expiryInAccent = false;
    // Expiring soon or expired: error colours for the status and the actions.
    bool statusIsError = false;
    UsageTone usageTone = UsageTone::status;
    bool showResetLine = false;
    qint64 resetDay = 0;

    QString expiryText;  // date, "Expired" or "Infinite"
    QString trafficText; // "12.35 GB / 100.00 GB"
    QString percentText; // "12%"
};
SubscriptionCardValues subscriptionCardValues(const std::optional<SubscribeInfo> &info, qint64 nowMs);

class UserSubscriptionCardState : public PanelViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool errorShown READ errorShown NOTIFY stateChanged)
    Q_PROPERTY(bool advancing READ advancing WRITE setAdvancing NOTIFY stateChanged)
    Q_PROPERTY(QString expiryText READ expiryText NOTIFY stateChanged)
    Q_PROPERTY(bool expiryInAccent READ expiryInAccent NOTIFY stateChanged)
    Q_PROPERTY(QString trafficText READ trafficText NOTIFY stateChanged)
    Q_PROPERTY(QString percentText READ percentText NOTIFY stateChanged)
    Q_PROPERTY(double usageRatio READ usageRatio NOTIFY stateChanged)
    // 0 the status colour, 1 orange, 2 the error colour.
    Q_PROPERTY(int usageTone READ usageTone NOTIFY stateChanged)
    Q_PROPERTY(bool statusIsError READ statusIsError NOTIFY stateChanged)
    Q_PROPERTY(bool showResetLine READ showResetLine NOTIFY stateChanged)
    Q_PROPERTY(QString resetLineText READ resetLineText NOTIFY stateChanged)
    Q_PROPERTY(int daysLeft READ daysLeft NOTIFY stateChanged)
    Q_PROPERTY(bool expiringSoon READ expiringSoon NOTIFY stateChanged)
    // -1 without a record; 0 stands for no plan.
    Q_PROPERTY(int planId READ planId NOTIFY stateChanged)
    Q_PROPERTY(QColor warningOrange READ warningOrange CONSTANT)
public:
    static constexpr QRgb kWarningOrange = 0xFFFB8C00;

    // From QML: the run's panelApi().
    explicit UserSubscriptionCardState(QObject *parent = nullptr) : PanelViewModel(nullptr, parent) {}
    explicit UserSubscriptionCardState(PanelApi &api, QObject *parent = nullptr) : PanelViewModel(&api, parent) {}

    // Creation: starts the first load (not awaited), then follows the
    // subscription cell. Once only.
    Q_INVOKABLE void start();
    // The error view's "Retry": a visible load.
    Q_INVOKABLE void retry();

    bool loading() const { return m_loading; }
    bool errorShown() const { return m_errorText.has_value() && !m_loading; }
    // The failure's text (never shown; the card shows loadUserInfoFailed).
    std::optional<QString> errorText() const { return m_errorText; }
    bool advancing() const { return m_advancing; }
    void setAdvancing(bool value);

    SubscriptionCardValues values() const;
    QString expiryText() const { return values().expiryText; }
    bool expiryInAccent() const { return values().expiryInAccent; }
    QString trafficText() const { return values().trafficText; }
    QString percentText() const { return values().percentText; }
    double usageRatio() const { return values().usageRatio; }
    int usageTone() const { return int(values().usageTone); }
    bool statusIsError() const { return values().statusIsError; }
    bool showResetLine() const { return values().showResetLine; }
    QString resetLineText() const;
    int daysLeft() const { return int(values().daysLeft); }
    bool expiringSoon() const { return values().expiringSoon; }
    int planId() const;
    QColor warningOrange() const { return QColor::fromRgba(kWarningOrange); }

private:
    QCoro::Task<> loadDataIfNeeded();
    QCoro::Task<> fetchData(bool immediate, bool silent);
    void updateSubscriptionStatus();
    bool cellsEmpty() const;

    bool m_started = false;
    bool m_loading = true;
    std::optional<QString> m_errorText;
    bool m_advancing = false;
    std::optional<cells::Subscription> m_subscription;
};
