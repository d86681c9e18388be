/*
 * Keeps the tray icon, its menu and its title in step with the app's state. TrayManager compares
 * each state, locale and title with the last one and passes on the changes; AppTray builds a whole
 * new layout for each update and limits how often the title is sent; TrayEnv makes the proxy
 * commands to copy. Once showClosing() or shutdown() has set m_shutDown, updates do nothing, so a
 * late one cannot replace the closing menu or bring the icon back.
 */
#include "manager/tray_manager.h"

#include "foundation/brand.h"
#include "foundation/clock.h"
#include "foundation/logging.h"
#include "foundation/masking.h"
#include "foundation/utils.h"
#include "l10n/l10n.h"

#include <QPointer>
#include <QUrl>

// ---- environment lines ----

QString TrayEnv::shellLabel(EnvShell shell)
{
    switch (shell) {
    case EnvShell::bash: return QStringLiteral("Bash");
    case EnvShell::fish: return QStringLiteral("Fish");
    case EnvShell::nushell: return QStringLiteral("Nushell");
    case EnvShell::cmd: return QStringLiteral("CMD");
    case EnvShell::powershell: return QStringLiteral("PowerShell");
    }
    return {};
}

std::optional<EnvShell> TrayEnv::shellFromLabel(const QString &label)
{
    const QString lower = label.toLower();
    // The list must name each shell, or a label made by shellLabel() would not be found again.
    for (EnvShell shell : {EnvShell::bash, EnvShell::fish, EnvShell::nushell, EnvShell::cmd, EnvShell::powershell}) {
        if (shellLabel(shell).toLower() == lower)
            return shell;
    }
    return std::nullopt;
}

QString TrayEnv::proxyAddress(int port, const std::optional<std::pair<QString, QString>> &credentials)
{
    QString userInfo;
    if (credentials) {
        // Encoding keeps a ":" or "@" inside the name or password from being read as a separator:
        // me:x and p@q become me%3Ax:p%40q@ before the host.
        userInfo = QString::fromLatin1(QUrl::toPercentEncoding(credentials->first)) + QLatin1Char(':') +
                   QString::fromLatin1(QUrl::toPercentEncoding(credentials->second)) + QLatin1Char('@');
    }
    return QStringLiteral("http://") + userInfo + QStringLiteral("127.0.0.1:") + QString::number(port);
}

QString TrayEnv::copyText(EnvShell shell, int port, const std::optional<std::pair<QString, QString>> &credentials)
{
    const QString a = proxyAddress(port, credentials);
    const bool quoted = credentials.has_value();
    // Percent-encoding leaves no quote, "$", "`" or blank in the address, so
    // single quotes (POSIX shells) and double quotes (the rest) hold it whole.
    const QString sq = quoted ? QStringLiteral("'") : QString();
    const QString q = QStringLiteral("\"");
    // One arg() call fills each %1 in a single pass; a second call on the result would take an
    // encoded %40 in the address for a place marker.
    switch (shell) {
    case EnvShell::bash:
        return QStringLiteral("export http_proxy=%1 https_proxy=%1 all_proxy=%1").arg(sq + a + sq);
    case EnvShell::fish:
        return QStringLiteral("set -x http_proxy %1; set -x https_proxy %1; set -x all_proxy %1").arg(sq + a + sq);
    case EnvShell::nushell:
        return QStringLiteral("load-env { http_proxy: %1, https_proxy: %1, all_proxy: %1 }").arg(q + a + q);
    case EnvShell::cmd:
        // The quotes enclose name and value together, because cmd would make a quote after the
        // equals sign part of the value.
        if (quoted)
            return QStringLiteral("set \"http_proxy=%1\"\r\nset \"https_proxy=%1\"").arg(a);
        return QStringLiteral("set http_proxy=%1\r\nset https_proxy=%1").arg(a);
    case EnvShell::powershell:
        return QStringLiteral("$env:HTTP_PROXY=%1; $env:HTTPS_PROXY=%1").arg(q + a + q);
    }
    return {};
}

// ---- AppTray ----

AppTray::AppTray(Tray *tray, AppTrayActions actions, QObject *parent) : QObject(parent), m_tray(tray), m_actions(std::move(actions)) {}

AppTray::~AppTray() = default;

QString AppTray::iconAsset(const TrayState &state)
{
    // The colour tells the mode only while started: red for system proxy and TUN together, blue
    // for the system proxy alone, green for TUN alone, the default for neither.
    TrayIconColor color = TrayIconColor::default_;
    if (state.isStart) {
        if (state.systemProxy && state.tunEnable)
            color = TrayIconColor::red;
        else if (state.systemProxy)
            color = TrayIconColor::blue;
        else if (state.tunEnable)
            color = TrayIconColor::green;
    }
    return Utils::getTrayIconPath(color);
}

TrayLayout AppTray::buildLayout(const TrayState &state) const
{
    const auto &l10n = currentAppLocalizations();
    // The callbacks run long after this call, so they hold a guarded pointer and look the action
    // up when clicked; an action that was not supplied makes the click do nothing.
    QPointer<AppTray> self(const_cast<AppTray *>(this));
    auto call = [self](std::function<void()> AppTrayActions::*member) {
        return [self, member]() {
            if (self && (self->m_actions.*member))
                (self->m_actions.*member)();
        };
    };
    TrayLayout layout;
    layout.icon.asset = iconAsset(state);
    layout.icon.isTemplate = false;
    layout.icon.size = kIconSize;
    layout.icon.position = TrayIconPosition::leading;
    layout.toolTip = QString::fromUtf8(brand::kAppName);
    layout.menu << TrayMenuItem::action(l10n.show(), call(&AppTrayActions::showWindow))
              << TrayMenuItem::checkbox(l10n.speedStatistics(), state.showTrayTitle, call(&AppTrayActions::toggleSpeedStatistics));
    if (state.isStart) {
        layout.menu << TrayMenuItem::checkbox(l10n.tun(), state.tunEnable, call(&AppTrayActions::toggleTun))
                  << TrayMenuItem::checkbox(l10n.systemProxy(), state.systemProxy, call(&AppTrayActions::toggleSystemProxy))
                  << TrayMenuItem::separator();
    }
    layout.menu << TrayMenuItem::checkbox(l10n.autoLaunch(), state.autoLaunch, call(&AppTrayActions::toggleAutoLaunch));
    QList<TrayMenuItem> shells;
    // The port is fixed with this layout, but the credentials are asked for at the click, so the
    // copied text carries the current ones.
    const int port = state.port;
    for (EnvShell shell : {EnvShell::bash, EnvShell::fish, EnvShell::nushell, EnvShell::cmd, EnvShell::powershell}) {
        shells << TrayMenuItem::action(TrayEnv::shellLabel(shell), [self, shell, port]() {
            if (!self || !self->m_actions.copyToClipboard)
                return;
            const auto credentials = self->m_actions.credentials ? self->m_actions.credentials() : std::nullopt;
            self->m_actions.copyToClipboard(TrayEnv::copyText(shell, port, credentials));
        });
    }
    layout.menu << TrayMenuItem::submenu(l10n.copyEnvVar(), shells) << TrayMenuItem::separator()
              << TrayMenuItem::action(l10n.exit(), call(&AppTrayActions::exit));
    return layout;
}

// Both parameters are values because they are read again after the co_await, when the caller's own
// may be gone.
QCoro::Task<> AppTray::update(Traffic traffic, TrayState state)
{
    if (m_shutDown)
        co_return;
    const bool stopped = m_wasStarted && !state.isStart;
    m_wasStarted = state.isStart;
    QPointer<AppTray> self(this);
    // Named first: an aggregate made inside a co_await expression is
    // destroyed twice by the compiler.
    TrayLayout layout = buildLayout(state);
    Promise<> shown = m_tray->show(std::move(layout));
    co_await shown;
    // During the wait the object may have been destroyed or closing may have begun, so both are
    // checked before a member is used.
    if (!self || m_shutDown)
        co_return;
    if (!state.isStart)
        traffic = Traffic{};
    if (stopped)
        m_lastTitleAt.reset(); // the zero title goes out now, not at the window's end
    updateTitle(state.showTrayTitle, traffic);
}

void AppTray::updateTitle(bool showTitle, const Traffic &traffic)
{
    if (m_shutDown)
        return;
    if (!showTitle) {
        // Forgetting the last title and its time lets the first title go out at once when the
        // display is switched on again.
        m_lastTitle.reset();
        m_lastTitleAt.reset();
        m_pendingTitle.reset();
        m_titleTimer.reset();
        m_tray->setTitle(QString());
        return;
    }
    const QString title = TrafficExt::trayTitle(traffic);
    // The tray already has this title, so another one still waiting is out of date. The timer runs
    // on and finds nothing to send unless a newer title comes first.
    if (m_lastTitle && *m_lastTitle == title) {
        m_pendingTitle.reset();
        return;
    }
    const qint64 now = Clock::instance().monotonicMs();
    if (!m_lastTitleAt || now - *m_lastTitleAt >= kTitleIntervalMs) {
        sendTitle(title);
        return;
    }
    // Within the interval only the newest title is kept. The timer is not restarted, or steady
    // changes would put the title off for ever. If the interval were 1000 ms, a title sent at 5000
    // and the next one arriving at 5300 would give a wait of 700 ms.
    m_pendingTitle = title;
    if (!m_titleTimer) {
        m_titleTimer.reset(Clock::instance().createTimer().release());
        m_titleTimer->setSingleShot(true);
        connect(m_titleTimer.get(), &Timer::timeout, this, &AppTray::flushPendingTitle);
        m_titleTimer->start(kTitleIntervalMs - (now - *m_lastTitleAt));
    }
}

void AppTray::sendTitle(const QString &title)
{
    m_pendingTitle.reset();
    m_titleTimer.reset();
    m_lastTitle = title;
    m_lastTitleAt = Clock::instance().monotonicMs();
    m_tray->setTitle(title);
}

void AppTray::flushPendingTitle()
{
    m_titleTimer.reset();
    if (m_shutDown || !m_pendingTitle)
        return;
    const QString title = *m_pendingTitle; // sendTitle clears the pending one
    sendTitle(title);
}

QCoro::Task<> AppTray::showClosing()
{
    if (m_shutDown)
        co_return;
    // Set before the first co_await, so an update() still waiting for its layout stops when it
    // resumes, and a second showClosing() returns at once.
    m_shutDown = true;
    m_pendingTitle.reset();
    m_titleTimer.reset();
    const QString closing = currentAppLocalizations().closingRestoringNetwork();
    TrayLayout layout;
    layout.icon.asset = iconAsset(TrayState{});
    layout.icon.isTemplate = false;
    layout.icon.size = kIconSize;
    layout.icon.position = TrayIconPosition::leading;
    layout.toolTip = QString::fromUtf8(brand::kAppName) + QLatin1Char('\n') + closing;
    layout.menu << TrayMenuItem::action(closing, {}, false);
    Promise<> shown = m_tray->show(std::move(layout));
    if (m_lastTitle && !m_lastTitle->isEmpty())
        m_tray->setTitle(QString());
    m_lastTitle.reset();
    m_lastTitleAt.reset();
    co_await shown;
}

QCoro::Task<> AppTray::shutdown()
{
    // There is no early return when the flag is already set, since after showClosing() the icon
    // still has to be hidden.
    m_shutDown = true;
    m_lastTitle.reset();
    m_lastTitleAt.reset();
    m_pendingTitle.reset();
    m_titleTimer.reset();
    co_await m_tray->hide();
}

// ---- TrayManager ----

TrayManager::TrayManager(Tray *tray, AppTray *appTray, TrayManagerDeps deps, QObject *parent)
    : QObject(parent), m_tray(tray), m_appTray(appTray), m_deps(std::move(deps))
{
    connect(m_tray, &Tray::event, this, &TrayManager::onTrayEvent);
}

void TrayManager::runLogged(QCoro::Task<> task)
{
    // Nobody awaits the task, so its exceptions are logged here. The lambda captures nothing and
    // takes the task as a parameter: parameters live in the coroutine frame, while captures would
    // go with the lambda object at the end of the statement.
    [](QCoro::Task<> inner) -> QCoro::Task<> {
        try {
            co_await std::move(inner);
        } catch (const std::exception &e) {
            commonPrint().log(QStringLiteral("Tray operation failed: ") + compactError(e), LogLevel::error);
        } catch (...) {
            commonPrint().log(QStringLiteral("Tray operation failed: unknown error"), LogLevel::error);
        }
    }(std::move(task));
}

void TrayManager::onTrayEvent(TrayEvent event)
{
    switch (event) {
    case TrayEvent::iconActivated:
        if (m_deps.renderResume)
            m_deps.renderResume();
        if (m_deps.showWindow)
            m_deps.showWindow();
        break;
    case TrayEvent::menuRequested: {
        auto open = [](Promise<> opened) -> QCoro::Task<> { co_await opened; };
        runLogged(open(m_tray->openMenu()));
        break;
    }
    case TrayEvent::menuItemSelected:
        if (m_deps.renderActive)
            m_deps.renderActive();
        break;
    }
}

void TrayManager::onTrayStateChanged(const TrayState &state)
{
    // The first state is only remembered, as there is nothing to compare it with.
    const bool changed = m_lastState && *m_lastState != state;
    m_lastState = state;
    if (changed && m_deps.updateTray)
        runLogged(m_deps.updateTray());
}

void TrayManager::onLocaleChanged(const std::optional<QString> &locale)
{
    // The outer optional is empty before the first call, the inner one when no locale is set. Only
    // an earlier locale with a value can lead to a refresh: en to de and en to none do, none to en
    // does not.
    const bool changed = m_lastLocale && m_lastLocale->has_value() && *m_lastLocale != locale;
    m_lastLocale = locale;
    if (changed && m_deps.updateTray)
        runLogged(m_deps.updateTray());
}

void TrayManager::onTitleStateChanged(const TrayTitleState &state)
{
    // Here the first state does count as a change, so the title is set from the start.
    const bool changed = !m_lastTitleState || *m_lastTitleState != state;
    m_lastTitleState = state;
    if (changed && m_appTray)
        m_appTray->updateTitle(state.showTrayTitle, state.traffic);
}
