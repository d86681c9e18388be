#pragma once
// The dashboard as QML sees it: one adapter over the cells it watches (core
// status, run time, traffic, connect gating, mode, the quick switches and the
// network cards) and the commands of its controls. The composition root
// builds it over the state container and the actions and installs it with
// setInstance; the feature sheet and every card read it as `Dashboard`.

#include <QUrl>

#include "models/clash_config.h"
#include "models/ip_info.h"
#include "models/props.h"
#include "models/runtime.h"
#include "models/view_state.h"
#include "providers/app_cells.h"
#include "providers/cell.h"
#include "pages/dashboard/connect_button_rules.h"
#include "pages/dashboard/connect_road.h"
#include "pages/dashboard/network_card_rules.h"

#include <QColor>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>

#include "color/color_scheme.h"
class QQmlEngine;
class QJSEngine;

// The cells the dashboard watches and the one command it gives outside the
// road (the outbound mode).
struct DashboardCells {
    std::shared_ptr<cells::Cell<CoreStatus>> coreStatus;
    std::shared_ptr<cells::Cell<std::optional<qint64>>> runTime;
    std::shared_ptr<cells::Cell<FixedList<Traffic>>> traffics;
    std::shared_ptr<cells::Cell<bool>> init;
    std::shared_ptr<cells::Cell<bool>> canConnect;
    std::shared_ptr<cells::Cell<std::optional<QString>>> blockedMessage;
    std::shared_ptr<cells::Cell<bool>> uiActive;
    std::shared_ptr<cells::Cell<PatchClashConfig>> patchClashConfig;
    std::shared_ptr<cells::Cell<NetworkProps>> networkSetting;
    std::shared_ptr<cells::Cell<VpnProps>> vpnSetting;
    std::shared_ptr<cells::Cell<NetworkDetectionState>> networkDetection;
    std::shared_ptr<cells::Cell<std::optional<QString>>> localIp;
    // checkIpProvider and NetworkDetection::startCheck: while both are set,
    // the model runs the public-address check as the card list asks.
    std::shared_ptr<cells::Cell<VM3<bool, int, bool>>> checkIp;
    std::function<void()> startCheck;
    // SetupAction::changeMode.
    std::function<void(Mode)> changeMode;
    // The application's version ("1.2.0").
    QString version;
};

// What the page asks of the composition root: its sheets and pages, and the
// start-up popups of one showing of the page. Unset hooks do nothing.
struct DashboardHooks {
    // The proxy selector's sheet (its card asked for it).
    std::function<void()> openProxySheet;
    // The notice centre beside the pages (at most 400 wide).
    std::function<void()> openNoticeCenter;
    // A shortcut card's page: "landingProxy", "addedRules", "overrideScripts".
    std::function<void(QString)> openShortcut;
    // After the page's first frame, and when the page goes.
    std::function<void()> pageShown;
    std::function<void()> pageGone;
    // The notice bar's view under the top row; empty: no bar.
    QUrl noticeBar;
};

class ProxySelectorCardModel;

// The pill's rate of a traffic amount per second: "1.5KB/s"; never below 0.
QString dashboardRateText(double bytesPerSecond);

class DashboardModel : public QObject {
    Q_OBJECT
    Q_MOC_INCLUDE("pages/dashboard/proxy_selector_models.h")
    QML_NAMED_ELEMENT(Dashboard)
    QML_SINGLETON
    // Core status pill
    Q_PROPERTY(QUrl noticeBarSource READ noticeBarSource NOTIFY hooksChanged)
    Q_PROPERTY(int coreStatus READ coreStatus NOTIFY changed)
    Q_PROPERTY(bool coreConnecting READ coreConnecting NOTIFY changed)
    Q_PROPERTY(bool coreConnected READ coreConnected NOTIFY changed)
    Q_PROPERTY(QString versionText READ versionText NOTIFY changed)
    // Core status pill: the text beside the mark ("" while connected) and
    // whether mark and text take the error colour (disconnected).
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(bool statusIsError READ statusIsError NOTIFY changed)
    // Connection pill. The run time and the rates change every second while
    // connected: each has its own signal, sent only when its text changed,
    // so the rest of the page is not evaluated again.
    Q_PROPERTY(bool running READ running NOTIFY changed)
    Q_PROPERTY(QString runTimeText READ runTimeText NOTIFY runTimeTextChanged)
    Q_PROPERTY(QString upRateText READ upRateText NOTIFY ratesChanged)
    Q_PROPERTY(QString downRateText READ downRateText NOTIFY ratesChanged)
    // Gating
    Q_PROPERTY(bool initialised READ initialised NOTIFY changed)
    Q_PROPERTY(bool canConnect READ canConnect NOTIFY changed)
    Q_PROPERTY(bool uiActive READ uiActive NOTIFY changed)
    Q_PROPERTY(double contentWidth READ contentWidth WRITE setContentWidth NOTIFY changed)
    Q_PROPERTY(bool wide READ wide NOTIFY changed)
    // Connect button
    Q_PROPERTY(bool buttonEnabled READ buttonEnabled NOTIFY changed)
    Q_PROPERTY(bool tappable READ tappable NOTIFY changed)
    Q_PROPERTY(bool animate READ animate NOTIFY changed)
    Q_PROPERTY(bool runningShown READ runningShown NOTIFY changed)
    Q_PROPERTY(double diameter READ diameter NOTIFY changed)
    Q_PROPERTY(double labelFontSize READ labelFontSize NOTIFY changed)
    Q_PROPERTY(double iconSize READ iconSize NOTIFY changed)
    Q_PROPERTY(QString innerLabel READ innerLabel NOTIFY changed)
    Q_PROPERTY(double buttonOpacity READ buttonOpacity NOTIFY changed)
    Q_PROPERTY(QString blockedText READ blockedText NOTIFY changed)
    Q_PROPERTY(double auraSide READ auraSide NOTIFY changed)
    Q_PROPERTY(double outerRadius READ outerRadius NOTIFY changed)
    Q_PROPERTY(double ringRadius READ ringRadius NOTIFY changed)
    Q_PROPERTY(int cycleMs READ cycleMs NOTIFY changed)
    Q_PROPERTY(QString accessibleLabel READ accessibleLabel NOTIFY changed)
    // Mode strip: 0 rule, 1 global, 2 direct
    Q_PROPERTY(int mode READ mode NOTIFY changed)
    // Its segments in order: [{mode, text (the L10n key of the label),
    // icon}]; the thumb stands at the start for rule only; the text scale is
    // 1 when wide, else 0.95.
    Q_PROPERTY(QVariantList modeSegments READ modeSegments CONSTANT)
    Q_PROPERTY(bool modeThumbAtStart READ modeThumbAtStart NOTIFY changed)
    Q_PROPERTY(double modeTextScale READ modeTextScale NOTIFY changed)
    // Quick switches
    Q_PROPERTY(bool tunEnabled READ tunEnabled NOTIFY changed)
    Q_PROPERTY(bool systemProxyEnabled READ systemProxyEnabled NOTIFY changed)
    Q_PROPERTY(bool vpnEnabled READ vpnEnabled NOTIFY changed)
    // Network cards
    Q_PROPERTY(bool ipLoading READ ipLoading NOTIFY changed)
    Q_PROPERTY(bool hasIpInfo READ hasIpInfo NOTIFY changed)
    Q_PROPERTY(QString ipText READ ipText NOTIFY changed)
    Q_PROPERTY(QString flagText READ flagText NOTIFY changed)
    Q_PROPERTY(bool localIpLoading READ localIpLoading NOTIFY changed)
    Q_PROPERTY(QString localIpText READ localIpText NOTIFY changed)
    // Feature sheet: the stored names of the offered cards, in order
    Q_PROPERTY(QStringList featureWidgets READ featureWidgets CONSTANT)
    // The same cards as the sheet draws them: [{name, columns, view,
    // titleKey, fixedTitle, icon, target}] (dashboardCardView).
    Q_PROPERTY(QVariantList featureCards READ featureCards CONSTANT)
    // Bottom card: the accent is the tertiary colour while the proxy runs and
    // connecting is allowed; the mode section shows only when connecting is
    // allowed, dimmed and inert until start-up is done.
    Q_PROPERTY(bool accentTertiary READ accentTertiary NOTIFY changed)
    Q_PROPERTY(bool modeSectionVisible READ canConnect NOTIFY changed)
    Q_PROPERTY(bool modeSectionEnabled READ initialised NOTIFY changed)
    Q_PROPERTY(double modeSectionOpacity READ modeSectionOpacity NOTIFY changed)
    // Network card: the fixed text of a check that gave up, in the toolkit's red.
    Q_PROPERTY(QString ipTimeoutText READ ipTimeoutText CONSTANT)
    Q_PROPERTY(QColor ipTimeoutColor READ ipTimeoutColor CONSTANT)
    // Switch cards' options sheets: the rows' current values by key
    // ("tun", "autoSetSystemDns", "tunStack", "systemProxy", "vpn", "vpnSystemProxy").
    Q_PROPERTY(QVariantMap switchValues READ switchValues NOTIFY changed)
    Q_PROPERTY(QStringList tunStackNames READ tunStackNames CONSTANT)
    // The proxy selector card over the run's cells; null where none is bound.
    Q_PROPERTY(ProxySelectorCardModel *proxySelector READ proxySelector NOTIFY hooksChanged)

public:
    DashboardModel(DashboardCells cells, DashboardRoadDeps road, QObject *parent = nullptr);
    ~DashboardModel() override;

    static void setInstance(DashboardModel *model);
    static DashboardModel *instance();
    static DashboardModel *create(QQmlEngine *, QJSEngine *);

    int coreStatus() const;
    bool coreConnecting() const { return m_cells.coreStatus->value() == CoreStatus::connecting; }
    bool coreConnected() const { return m_cells.coreStatus->value() == CoreStatus::connected; }
    QString versionText() const;
    bool running() const;
    QString runTimeText() const;
    QString upRateText() const;
    QString downRateText() const;
    bool initialised() const;
    bool canConnect() const;
    bool uiActive() const;
    double contentWidth() const { return m_contentWidth; }
    void setContentWidth(double width);
    bool wide() const;
    bool buttonEnabled() const { return look().enabled; }
    bool tappable() const { return look().tappable; }
    bool animate() const { return look().animate; }
    bool runningShown() const { return look().runningShown; }
    double diameter() const { return look().diameter; }
    double labelFontSize() const { return look().labelFontSize; }
    double iconSize() const { return look().iconSize; }
    QString innerLabel() const { return look().innerLabel.value_or(QString()); }
    double buttonOpacity() const { return look().opacity; }
    QString blockedText() const { return look().blockedText.value_or(QString()); }
    double auraSide() const { return look().auraSide; }
    double outerRadius() const { return look().outerRadius; }
    double ringRadius() const { return look().ringRadius; }
    int cycleMs() const { return look().cycleMs; }
    QString accessibleLabel() const { return look().accessibleLabel; }
    int mode() const;
    bool tunEnabled() const;
    bool systemProxyEnabled() const;
    bool vpnEnabled() const;
    bool ipLoading() const;
    bool hasIpInfo() const;
    QString ipText() const;
    QString flagText() const;
    bool localIpLoading() const;
    QString localIpText() const;
    QStringList featureWidgets() const;
    QVariantList featureCards() const;
    QString statusText() const;
    bool statusIsError() const { return !coreConnecting() && !coreConnected(); }
    QVariantList modeSegments() const;
    bool modeThumbAtStart() const { return mode() == int(Mode::rule); }
    double modeTextScale() const { return wide() ? 1.0 : 0.95; }
    QString ipTimeoutText() const { return QStringLiteral("Timeout"); }
    QColor ipTimeoutColor() const { return QColor::fromRgba(0xFFF44336); }
    QVariantMap switchValues() const;
    QStringList tunStackNames() const;
    bool accentTertiary() const { return running() && canConnect(); }
    double modeSectionOpacity() const { return initialised() ? 1.0 : 0.45; }
    ProxySelectorCardModel *proxySelector() const { return m_proxySelector; }

    void setHooks(DashboardHooks hooks);
    QUrl noticeBarSource() const { return m_hooks.noticeBar; }
    void setProxySelector(ProxySelectorCardModel *card);

    ConnectButtonLook look() const;

    // The connect button's palette for the scheme: accent, first, second,
    // glowBase, glowPulse, ripple. The other arguments only tell a QML
    // binding what to follow (the scheme's revision, the button's flags).
    Q_INVOKABLE QVariantMap palette(ColorScheme *colors, int revision = 0, bool runningShown = false, bool enabled = false) const;
    // The bottom card's divider spacing for a page spacing (8..10).
    Q_INVOKABLE double dividerSpacing(double pageSpacing) const { return ::dividerSpacing(pageSpacing); }
    Q_INVOKABLE void tapConnect();
    Q_INVOKABLE void tapCoreStatus();
    // Only a mode other than the current one is applied.
    Q_INVOKABLE void applyMode(int mode);
    Q_INVOKABLE void setTunEnabled(bool on);
    Q_INVOKABLE void setSystemProxyEnabled(bool on);
    Q_INVOKABLE void setVpnEnabled(bool on);
    // The network card's note: "tip" / detectionTip, without a cancel button.
    Q_INVOKABLE void showDetectionTip();
    // A switch card's title: "TUN", "System proxy", and "VPN" in every language.
    Q_INVOKABLE QString switchTitle(const QString &kind) const;
    // Its options sheet's rows, in order: [{key, label, control}], control
    // "toggle" (switchValues[key]), "options" (the TUN stack) or "open" (a
    // list page).
    Q_INVOKABLE QVariantList switchRows(const QString &kind) const;
    // Writes one row's value; only the row's field of its settings record changes.
    Q_INVOKABLE void setSwitchValue(const QString &key, const QVariant &value);
    Q_INVOKABLE void openNoticeCenter();
    Q_INVOKABLE void openShortcut(const QString &name);
    Q_INVOKABLE void pageShown();
    Q_INVOKABLE void pageGone();

signals:
    void changed();
    void hooksChanged();
    void runTimeTextChanged();
    void ratesChanged();

private:
    void runTimeSet();
    void trafficSet();
    void textsAgain();

    DashboardCells m_cells;
    DashboardRoad m_road;
    double m_contentWidth = 0;
    std::vector<cells::Subscription> m_watches;
    std::unique_ptr<NetworkCheckTrigger> m_checkTrigger;
    DashboardHooks m_hooks;
    ProxySelectorCardModel *m_proxySelector = nullptr;
    // What the pill shows, to tell a change from a repeat.
    bool m_runningShown = false;
    QString m_runTimeShown;
    QString m_upRateShown;
    QString m_downRateShown;
};
