/*
 * Presents the dashboard's state to QML and passes its taps and switches on. The getters read
 * shared cells afresh, and listeners on those cells emit the signals that make QML read again; run
 * time and traffic updates are first compared with the texts last shown, so a tick that changes
 * nothing visible emits nothing. Writes go back into the cells, or out through the road, the hooks
 * and changeMode. The instance must be set before the QML engine asks create() for it.
 */
#include "pages/dashboard/dashboard_model.h"

#include "color/color_scheme.h"
#include "common/global_state.h"
#include "foundation/async.h"
#include "enums/enums.h"
#include "foundation/utils.h"
#include "l10n/l10n.h"
#include "pages/dashboard/dashboard_widgets.h"
#include "pages/dashboard/network_card_rules.h"
#include "pages/dashboard/proxy_selector_models.h"

#include <QQmlEngine>

#include <algorithm>

namespace {

// Not owned here. The destructor clears it, so instance() does not return a model that has been
// destroyed.
DashboardModel *g_dashboardModel = nullptr;

// Makes one cell's changes emit changed(). A null cell is skipped, but the getters dereference
// their cells without a test, so skipping here does not make a cell optional. The listener holds
// the bare model pointer, so the subscription must not outlive the model.
template <typename T>
void dashboardWatch(std::vector<cells::Subscription> &watches, const std::shared_ptr<cells::Cell<T>> &cell, DashboardModel *model)
{
    if (cell)
        watches.push_back(cell->listen([model]() { emit model->changed(); }));
}

} // namespace

QString dashboardRateText(double bytesPerSecond)
{
    // A negative rate is shown as 0 and not passed to the formatter.
    return TrafficShowExt::show(NumExt::traffic(std::max(0.0, bytesPerSecond))) + QStringLiteral("/s");
}

DashboardModel::DashboardModel(DashboardCells cells, DashboardRoadDeps road, QObject *parent)
    : QObject(parent), m_cells(std::move(cells)), m_road(std::move(road))
{
    dashboardWatch(m_watches, m_cells.coreStatus, this);
    // The shown values are filled in before the run time and traffic listeners are added, so the
    // first update is compared with real texts and not with empty ones.
    m_runningShown = running();
    m_runTimeShown = runTimeText();
    m_upRateShown = upRateText();
    m_downRateShown = downRateText();
    // These two cells go through their own handlers and not through dashboardWatch, which would
    // emit changed() on every tick and make QML read the whole look again.
    m_watches.push_back(m_cells.runTime->listen([this]() { runTimeSet(); }));
    m_watches.push_back(m_cells.traffics->listen([this]() { trafficSet(); }));
    dashboardWatch(m_watches, m_cells.init, this);
    dashboardWatch(m_watches, m_cells.canConnect, this);
    dashboardWatch(m_watches, m_cells.blockedMessage, this);
    dashboardWatch(m_watches, m_cells.uiActive, this);
    dashboardWatch(m_watches, m_cells.patchClashConfig, this);
    dashboardWatch(m_watches, m_cells.networkSetting, this);
    dashboardWatch(m_watches, m_cells.vpnSetting, this);
    dashboardWatch(m_watches, m_cells.networkDetection, this);
    dashboardWatch(m_watches, m_cells.localIp, this);
    // The button's label and the other texts follow a change of language.
    connect(LanguageNotifier::instance(), &LanguageNotifier::languageChanged, this, &DashboardModel::textsAgain);
    if (m_cells.checkIp && m_cells.startCheck)
        m_checkTrigger = std::make_unique<NetworkCheckTrigger>(m_cells.checkIp, m_cells.startCheck);
}

DashboardModel::~DashboardModel()
{
    // Another model may have been set in the meantime; its pointer must not be cleared by the old
    // one's destruction.
    if (g_dashboardModel == this)
        g_dashboardModel = nullptr;
}

// Takes no ownership: the caller keeps the model alive for as long as QML uses it.
void DashboardModel::setInstance(DashboardModel *model) { g_dashboardModel = model; }

DashboardModel *DashboardModel::instance() { return g_dashboardModel; }

// The factory the QML engine calls for a singleton. It builds nothing and hands out the instance
// set earlier, or null if there is none. CppOwnership keeps the engine from deleting an object
// that C++ owns.
DashboardModel *DashboardModel::create(QQmlEngine *, QJSEngine *)
{
    if (g_dashboardModel)
        QQmlEngine::setObjectOwnership(g_dashboardModel, QQmlEngine::CppOwnership);
    return g_dashboardModel;
}

int DashboardModel::coreStatus() const { return int(m_cells.coreStatus->value()); }

QString DashboardModel::versionText() const { return QStringLiteral("V") + m_cells.version; }

// Running means that a run time is set, whatever its value: a run time of 0 just after a start
// already counts as running.
bool DashboardModel::running() const { return m_cells.runTime->value().has_value(); }

// A stopped core has no run time and is shown as 0, the same text as a run that has just begun.
QString DashboardModel::runTimeText() const { return Utils::getTimeText(m_cells.runTime->value().value_or(0)); }

// The core answers getTraffic with the bytes carried since the previous read,
// once a second: the newest sample is the rate per second.
QString DashboardModel::upRateText() const
{
    // New samples sit at the end of the list. An empty list, as before the first sample, gives a
    // rate of 0.
    const FixedList<Traffic> &list = m_cells.traffics->value();
    return dashboardRateText(list.isEmpty() ? 0 : list.at(list.size() - 1).up);
}

QString DashboardModel::downRateText() const
{
    const FixedList<Traffic> &list = m_cells.traffics->value();
    return dashboardRateText(list.isEmpty() ? 0 : list.at(list.size() - 1).down);
}

// Splits one cell update into two signals. When the run time goes from none to 0, running() flips
// and changed() is emitted, but the text is that of 0 both times, so runTimeTextChanged() is not.
// A later tick changes the text only and leaves the button's look alone.
void DashboardModel::runTimeSet()
{
    // Only starting and stopping change more than the pill's time.
    if (running() != m_runningShown) {
        // Stored before the signal, so a slot that leads back here finds the state already up to
        // date and does not emit again.
        m_runningShown = running();
        emit changed();
    }
    const QString text = runTimeText();
    if (text != m_runTimeShown) {
        m_runTimeShown = text;
        emit runTimeTextChanged();
    }
}

void DashboardModel::trafficSet()
{
    const QString up = upRateText();
    const QString down = downRateText();
    // The formatted texts are compared and not the byte counts, so two samples that round to the
    // same text cause no redraw. One signal serves both directions.
    if (up == m_upRateShown && down == m_downRateShown)
        return;
    m_upRateShown = up;
    m_downRateShown = down;
    emit ratesChanged();
}

void DashboardModel::textsAgain()
{
    // The stored texts are renewed along with the signals; otherwise the next tick would be
    // compared with texts of the old language. The signals are emitted without a comparison, since
    // other texts in QML depend on the language too.
    m_runTimeShown = runTimeText();
    m_upRateShown = upRateText();
    m_downRateShown = downRateText();
    emit changed();
    emit runTimeTextChanged();
    emit ratesChanged();
}

bool DashboardModel::initialised() const { return m_cells.init->value(); }
bool DashboardModel::canConnect() const { return m_cells.canConnect->value(); }
bool DashboardModel::uiActive() const { return m_cells.uiActive->value(); }

void DashboardModel::setContentWidth(double width)
{
    // Layout may report the same width repeatedly; only a real change makes QML read everything
    // again.
    if (width == m_contentWidth)
        return;
    m_contentWidth = width;
    emit changed();
}

// Before QML has reported a width, 0 falls back to 800, and 800 is not above 800, so the dashboard
// starts narrow. A width of 801 is wide.
bool DashboardModel::wide() const { return dashboardWidth(m_contentWidth, 0) > kDashboardWideWidth; }

// Gathers the cells into plain inputs and has the rules work out the look. Nothing is cached, so
// each call matches the cells at that moment. Only the connected status counts as connected;
// connecting does not.
ConnectButtonLook DashboardModel::look() const
{
    ConnectButtonInputs in;
    in.initialised = m_cells.init->value();
    in.running = running();
    in.coreConnected = m_cells.coreStatus->value() == CoreStatus::connected;
    in.canConnect = m_cells.canConnect->value();
    in.uiActive = m_cells.uiActive->value();
    in.wide = wide();
    in.blockedMessage = m_cells.blockedMessage->value();
    return connectButtonLook(in, appLocalizations());
}

int DashboardModel::mode() const { return int(m_cells.patchClashConfig->value().mode); }
bool DashboardModel::tunEnabled() const { return m_cells.patchClashConfig->value().tun.enable; }
bool DashboardModel::systemProxyEnabled() const { return m_cells.networkSetting->value().systemProxy; }
bool DashboardModel::vpnEnabled() const { return m_cells.vpnSetting->value().enable; }
bool DashboardModel::ipLoading() const { return m_cells.networkDetection->value().isLoading; }
bool DashboardModel::hasIpInfo() const { return m_cells.networkDetection->value().ipInfo.has_value(); }

QString DashboardModel::ipText() const
{
    const auto &info = m_cells.networkDetection->value().ipInfo;
    return info ? info->ip : QString();
}

QString DashboardModel::flagText() const
{
    const auto &info = m_cells.networkDetection->value().ipInfo;
    return info ? countryCodeToEmoji(info->countryCode) : QString();
}

// The local IP cell has three states: no value while it is still being looked up, an empty string
// when there is no network, and otherwise the address. localIpText() shows nothing, the no-network
// text and the address for them.
bool DashboardModel::localIpLoading() const { return !m_cells.localIp->value().has_value(); }

QString DashboardModel::localIpText() const
{
    const std::optional<QString> &ip = m_cells.localIp->value();
    if (!ip)
        return {};
    return ip->isEmpty() ? appLocalizations().noNetwork() : *ip;
}

QStringList DashboardModel::featureWidgets() const
{
    QStringList names;
    for (const DashboardWidgetEntry &entry : featureSheetWidgets())
        names.append(dashboardWidgetName(entry.widget));
    return names;
}

// The unnamed arguments do not affect the result: dark comes from the scheme, running and enabled
// from the cells. A QML binding that passes properties there is still evaluated again when those
// change. Without a scheme the map is empty.
QVariantMap DashboardModel::palette(ColorScheme *colors, int, bool, bool) const
{
    if (!colors)
        return {};
    const ConnectButtonLook l = look();
    ConnectSchemeRoles roles{colors->primary(),  colors->primaryContainer(),     colors->tertiary(),
                             colors->outline(), colors->surfaceContainerHigh(), colors->surfaceContainerHighest()};
    // running() may be true while the button is disabled; connectPalette tests enabled first, so
    // the outline colours win in that case.
    const ConnectPalette p = connectPalette(colors->dark(), running(), l.enabled, roles);
    return {{QStringLiteral("accent"), p.accent},       {QStringLiteral("first"), p.first},
            {QStringLiteral("second"), p.second},       {QStringLiteral("glowBase"), p.glowBase},
            {QStringLiteral("glowPulse"), p.glowPulse}, {QStringLiteral("ripple"), p.ripple}};
}

void DashboardModel::tapConnect()
{
    // Checked again here, so a tap that arrives after the core has disconnected does nothing,
    // whatever QML still shows. The road gets the current running state and asks for its opposite.
    if (!look().tappable)
        return;
    m_road.onQuickConnectTap(running());
}

void DashboardModel::tapCoreStatus() { m_road.onCoreStatusTap(); }

void DashboardModel::applyMode(int mode)
{
    const Mode wanted = static_cast<Mode>(mode);
    // Choosing the mode already in use does nothing. The cell is not written here; the change is
    // left to changeMode, which may be unset.
    if (wanted == m_cells.patchClashConfig->value().mode || !m_cells.changeMode)
        return;
    m_cells.changeMode(wanted);
}

void DashboardModel::setTunEnabled(bool on)
{
    // The update works on a copy of the current value and changes one field, so the other settings
    // of the patch are kept. The other setters here follow the same pattern.
    m_cells.patchClashConfig->update([on](const PatchClashConfig &patch) -> std::optional<PatchClashConfig> {
        PatchClashConfig next = patch;
        next.tun.enable = on;
        return next;
    });
}

void DashboardModel::setSystemProxyEnabled(bool on)
{
    m_cells.networkSetting->update([on](const NetworkProps &props) -> std::optional<NetworkProps> {
        NetworkProps next = props;
        next.systemProxy = on;
        return next;
    });
}

void DashboardModel::setVpnEnabled(bool on)
{
    m_cells.vpnSetting->update([on](const VpnProps &props) -> std::optional<VpnProps> {
        VpnProps next = props;
        next.enable = on;
        return next;
    });
}

void DashboardModel::showDetectionTip()
{
    MessageOptions options;
    options.title = appLocalizations().tip();
    options.cancelable = false;
    fireAndForget(globalState().showMessage(appLocalizations().detectionTip(), options), QStringLiteral("detection tip"));
}

void DashboardModel::setHooks(DashboardHooks hooks)
{
    m_hooks = std::move(hooks);
    emit hooksChanged();
}

// Swaps the card whose request opens the proxy sheet. Null is allowed and just detaches the old
// one. Setting the same card again returns early, since a second connection would open the sheet
// twice for one request.
void DashboardModel::setProxySelector(ProxySelectorCardModel *card)
{
    if (m_proxySelector == card)
        return;
    // Drops the old card's connections to this model; without this, a replaced card could still
    // open the sheet.
    if (m_proxySelector)
        disconnect(m_proxySelector, nullptr, this, nullptr);
    m_proxySelector = card;
    if (card)
        connect(card, &ProxySelectorCardModel::openSheetRequested, this, [this]() {
            // The hook is looked up when the signal arrives, so hooks set after the card, or
            // replaced later, take effect.
            if (m_hooks.openProxySheet)
                m_hooks.openProxySheet();
        });
    emit hooksChanged();
}

void DashboardModel::openNoticeCenter()
{
    // Hooks are optional here and in the three methods below: with none set, the call does
    // nothing.
    if (m_hooks.openNoticeCenter)
        m_hooks.openNoticeCenter();
}

void DashboardModel::openShortcut(const QString &name)
{
    if (m_hooks.openShortcut)
        m_hooks.openShortcut(name);
}

void DashboardModel::pageShown()
{
    if (m_hooks.pageShown)
        m_hooks.pageShown();
}

void DashboardModel::pageGone()
{
    if (m_hooks.pageGone)
        m_hooks.pageGone();
}

// Any kind other than "tun" and "systemProxy" is treated as the VPN; switchRows() falls back the
// same way, so title and rows match.
QString DashboardModel::switchTitle(const QString &kind) const
{
    if (kind == QLatin1String("tun"))
        return appLocalizations().tun();
    if (kind == QLatin1String("systemProxy"))
        return appLocalizations().systemProxy();
    return QStringLiteral("VPN");
}

// Lists the rows of one switch's settings. A row's key is also the key in switchValues() and
// setSwitchValue(), so a new toggle or options row needs an entry in both. "bypassDomain" is an
// "open" row and has no value in either.
QVariantList DashboardModel::switchRows(const QString &kind) const
{
    const AppLocalizations &t = appLocalizations();
    auto row = [](const char *key, const QString &label, const char *control) {
        return QVariantMap{{QStringLiteral("key"), QString::fromLatin1(key)},
                           {QStringLiteral("label"), label},
                           {QStringLiteral("control"), QString::fromLatin1(control)}};
    };
    if (kind == QLatin1String("tun"))
        return {row("tun", t.tun(), "toggle"), row("autoSetSystemDns", t.autoSetSystemDns(), "toggle"),
                row("tunStack", t.stackMode(), "options")};
    if (kind == QLatin1String("systemProxy"))
        return {row("systemProxy", t.systemProxy(), "toggle"), row("bypassDomain", t.bypassDomain(), "open")};
    // This row has the same label as the system proxy switch but its own key: "vpnSystemProxy"
    // writes the VPN settings, "systemProxy" the network settings.
    return {row("vpn", QStringLiteral("VPN"), "toggle"), row("vpnSystemProxy", t.systemProxy(), "toggle"),
            row("tunStack", t.stackMode(), "options")};
}

QStringList DashboardModel::tunStackNames() const
{
    QStringList names;
    // These spellings come back through setSwitchValue(), which parses them with enumFromWire, so
    // both sides must use the wire names and not translated texts.
    for (TunStack stack : {TunStack::gvisor, TunStack::system, TunStack::mixed})
        names << wireName(stack);
    return names;
}

QVariantMap DashboardModel::switchValues() const
{
    const PatchClashConfig &patch = m_cells.patchClashConfig->value();
    const NetworkProps &network = m_cells.networkSetting->value();
    const VpnProps &vpn = m_cells.vpnSetting->value();
    return {{QStringLiteral("tun"), patch.tun.enable},
            {QStringLiteral("autoSetSystemDns"), network.autoSetSystemDns},
            {QStringLiteral("tunStack"), wireName(patch.tun.stack)},
            {QStringLiteral("systemProxy"), network.systemProxy},
            {QStringLiteral("vpn"), vpn.enable},
            {QStringLiteral("vpnSystemProxy"), vpn.systemProxy}};
}

// Writes one row's new value into the cell that holds it: tun and its stack into the patch config,
// the DNS and system proxy switches into the network settings, the VPN's two into its own. An
// unknown key changes nothing.
void DashboardModel::setSwitchValue(const QString &key, const QVariant &value)
{
    // Meaningful for the toggles only; "tunStack" reads the value as text instead.
    const bool on = value.toBool();
    if (key == QLatin1String("tun")) {
        setTunEnabled(on);
    } else if (key == QLatin1String("systemProxy")) {
        setSystemProxyEnabled(on);
    } else if (key == QLatin1String("vpn")) {
        setVpnEnabled(on);
    } else if (key == QLatin1String("autoSetSystemDns")) {
        m_cells.networkSetting->update([on](const NetworkProps &props) -> std::optional<NetworkProps> {
            NetworkProps next = props;
            next.autoSetSystemDns = on;
            return next;
        });
    } else if (key == QLatin1String("vpnSystemProxy")) {
        m_cells.vpnSetting->update([on](const VpnProps &props) -> std::optional<VpnProps> {
            VpnProps next = props;
            next.systemProxy = on;
            return next;
        });
    } else if (key == QLatin1String("tunStack")) {
        const std::optional<TunStack> stack = enumFromWire<TunStack>(value.toString());
        // A name that is not a known stack leaves the config as it was.
        if (!stack)
            return;
        m_cells.patchClashConfig->update([stack](const PatchClashConfig &patch) -> std::optional<PatchClashConfig> {
            PatchClashConfig next = patch;
            next.tun.stack = *stack;
            return next;
        });
    }
}

QString DashboardModel::statusText() const
{
    // Empty while connected, so there is text only when something is to be reported. Any status
    // other than connected and connecting reads as disconnected.
    if (coreConnected())
        return {};
    return coreConnecting() ? appLocalizations().connecting() : appLocalizations().disconnected();
}

QVariantList DashboardModel::modeSegments() const
{
    // The mode number is the enum's value, the form that applyMode() takes back and mode()
    // reports, so QML can compare and return it unchanged.
    return {QVariantMap{{QStringLiteral("mode"), int(Mode::rule)}, {QStringLiteral("text"), QStringLiteral("rule")}, {QStringLiteral("icon"), QStringLiteral("sparkle")}},
            QVariantMap{{QStringLiteral("mode"), int(Mode::global)}, {QStringLiteral("text"), QStringLiteral("global")}, {QStringLiteral("icon"), QStringLiteral("globe")}}};
}

QVariantList DashboardModel::featureCards() const
{
    QVariantList cards;
    // Walks the same list as featureWidgets(), so names and cards come in the same order. The
    // column count comes from the list entry, the title, icon and target from the widget's card
    // view.
    for (const DashboardWidgetEntry &entry : featureSheetWidgets()) {
        const DashboardCardView view = dashboardCardView(entry.widget);
        cards.append(QVariantMap{{QStringLiteral("name"), dashboardWidgetName(entry.widget)},
                                 {QStringLiteral("columns"), entry.columns},
                                 {QStringLiteral("view"), view.view},
                                 {QStringLiteral("titleKey"), view.titleKey},
                                 {QStringLiteral("fixedTitle"), view.fixedTitle},
                                 {QStringLiteral("icon"), view.icon},
                                 {QStringLiteral("target"), view.target}});
    }
    return cards;
}
