/*
 * Connects the login, registration, password and gate pages to the run's parts by installing
 * default dependency sets, largely lambdas, for their view models. installSignIn comes first: it
 * stops an earlier run's watcher, chooses the panel the pages talk to, and sets the defaults and
 * the route handlers. startFirstRoute then picks the route and, when the gate decides, keeps
 * watching for returns to "/". The panel, the seam made here, the watcher's connection and the
 * current gate sit in function-local statics, so they are shared by the whole process and a later
 * run replaces them.
 */
#include "app/sign_in_wiring.h"

#include "app/app_context.h"
#include "common/panel/api_service.h"
#include "common/panel/config_service.h"
#include "common/secure_preferences.h"
#include "common/panel/session_auth.h"
#include "enums/enums.h"
#include "foundation/async.h"
#include "l10n/l10n.h"
#include "pages/notice/client_notices.h"
#include "pages/login/app_routes.h"
#include "pages/login/auth_page_ui.h"
#include "pages/login/captcha_views.h"
#include "pages/login/gate_page.h"
#include "pages/login/change_password_view_model.h"
#include "pages/login/auth_verification.h"
#include "pages/login/register_view_model.h"
#include "pages/login/reset_password_view_model.h"
#include "pages/chat/customer_service.h"
#include "pagekit/panelkit/snack_bar.h"
#include "pages/tools/tools_pages.h"
#include "pages/login/login_toolbar.h"
#include "pages/login/login_view_model.h"
#include "pages/login/panel_login_success.h"
#include "pages/login/sign_in_panel_adapter.h"
#include "core/system/host_system.h"
#include "foundation/app_path.h"
#include "providers/actions/system_action.h"
#include "pagekit/panelkit/panel_api.h"
#include "providers/panel_state.h"
#include "providers/state_container.h"
#include "providers/ticket_unread_state.h"
#include "pages/dashboard/dashboard_popups.h"
#include "widgets/dialogs.h"
#include "widgets/overlay_host.h"

#include <QClipboard>
#include <QGuiApplication>

#include <QPointer>

#include <memory>

namespace {

// Stands in for a route without a page of its own by showing the route's name. A maxWidth of zero
// or less keeps the default width of ExtendProps.
void openPendingPage(QObject *context, const QString &route, double maxWidth)
{
    QmlView page(QUrl(QStringLiteral("qrc:/qt/qml/Dravik/Login/PendingRoutePage.qml")), {{QStringLiteral("route"), route}});
    ExtendProps props;
    if (maxWidth > 0)
        props.maxWidth = maxWidth;
    fireAndForget(showExtend(context, page, props), QStringLiteral("open ") + route);
}

// The seam of our own when start-up installed none.
std::unique_ptr<RealPanelApi> &ownPanelSeamHolder()
{
    // Kept for the process and not in installSignIn's frame, because the panel adapter and the
    // page defaults go on using the seam through references and raw pointers after that function
    // returns.
    static std::unique_ptr<RealPanelApi> seam;
    return seam;
}
PanelApi *ownPanelSeam() { return ownPanelSeamHolder().get(); }

// A slot for one use: useSignInPanel fills it and the next installSignIn empties it.
std::unique_ptr<SignInPanel> &givenSignInPanel()
{
    static std::unique_ptr<SignInPanel> panel;
    return panel;
}

} // namespace

// The route handler calls this with a null context, while other callers may pass the object they
// open it from.
void openChangePasswordPage(QObject *context)
{
    QmlView page(QUrl(QStringLiteral("qrc:/qt/qml/Dravik/Login/ChangePasswordPage.qml")));
    ExtendProps props;
    props.maxWidth = 450;
    fireAndForget(showExtend(context, page, props), QStringLiteral("open change password"));
}

// Has no effect on defaults already installed, so call it before installSignIn. A second call
// before then replaces the first panel.
void useSignInPanel(std::unique_ptr<SignInPanel> panel) { givenSignInPanel() = std::move(panel); }

// The lambdas installed here borrow parts of the context by pointer and are meant for that run
// alone; the next call overwrites them with its own.
void installSignIn(AppContext &context)
{
    // A watcher of an earlier run in this process goes before the route
    // changes (its run's parts may be gone).
    stopSignIn();
    // Every root view starts at "/" until its first route is chosen.
    AppRoutes::instance()->replace(QStringLiteral("/"));
    // Owns the panel behind the raw signIn pointer that the login page, the toolbar and the
    // pending error source receive. A later install destroys this panel and sets those three anew
    // in the same call.
    static std::unique_ptr<SignInPanel> panel;
    if (givenSignInPanel()) {
        panel = std::move(givenSignInPanel());
    } else {
        // Through the panel seam: the run's one when start-up installed it,
        // else one of our own over the client and configuration service.
        std::unique_ptr<RealPanelApi> &ownSeam = ownPanelSeamHolder();
        // A seam installed at start-up is preferred, so that the sign-in pages and the rest of the
        // run talk to the same one.
        PanelApi *seam = panelApi();
        if (!seam) {
            RealPanelApiParts parts;
            parts.api = &ApiService::instance();
            parts.config = &ConfigService::instance();
            parts.panel = &context.panel();
            parts.support = &context.support();
            ownSeam = std::make_unique<RealPanelApi>(parts);
            seam = ownSeam.get();
        }
        panel = std::make_unique<PanelApiSignIn>(*seam);
    }
    SignInPanel *signIn = panel.get();

    PanelLoginDeps loginDeps;
    loginDeps.clearSubscriptionProfile = []() { return SessionAuth::clearSubscriptionProfile(); };
    PanelState *panelState = &context.panel();
    loginDeps.fetchUserInfo = [panelState]() { return panelState->fetchUserInfo(); };
    loginDeps.refreshCurrency = [panelState]() { return panelState->refreshCurrency(true); };
    // Two layers are dropped: the client's cached notices first, then the ClientNotices object if
    // one exists. In this order a reload set off by the second step cannot be answered from the
    // old cache.
    loginDeps.invalidateClientNotices = []() {
        ApiService::instance()._clearNoticesCache();
        if (ClientNotices *notices = ClientNotices::instance())
            notices->invalidate();
    };
    loginDeps.resetDashboardMarks = []() { DashboardPopupMarks::reset(); };
    SystemAction *system = &context.systemAction();
    loginDeps.updateTray = [system]() { fireAndForget(system->updateTray(), QStringLiteral("tray update")); };
    auto pageLabel = context.container().runtime.currentPageLabel;
    loginDeps.selectDashboard = [pageLabel]() { pageLabel->set(PageLabel::dashboard); };
    loginDeps.notifyLoginSuccess = [panelState]() { panelState->notifyLoginSuccess(); };
    // resetStack leaves "/home" alone on the stack, which also closes pages opened over the root;
    // the other case only swaps the current route. Registration passes its mode through
    // completeLogin, while the login page relies on the default one.
    loginDeps.navigateHome = [](PanelLoginNavigation mode) {
        if (mode == PanelLoginNavigation::resetStack)
            AppRoutes::instance()->resetTo(QStringLiteral("/home"));
        else
            AppRoutes::instance()->replace(QStringLiteral("/home"));
    };
    // Login and registration read this set back through PanelLogin::defaultDeps() at the moment a
    // sign-in completes, so both share it and pick up what the latest install put there.
    PanelLogin::setDefaultDeps(loginDeps);

    LoginViewModelDeps deps;
    deps.panel = signIn;
    deps.readSecure = [](const QString &key) { return SecurePreferences::instance().getString(key); };
    deps.writeSecure = [](const QString &key, const QString &value) { SecurePreferences::instance().setString(key, value); };
    deps.turnstileDialog = [](QObject *contextObject, QString siteKey) { return showPpanelTurnstileDialog(contextObject, std::move(siteKey)); };
    deps.completeLogin = [](std::function<bool()> mounted) { return completePanelLogin(PanelLogin::defaultDeps(), std::move(mounted)); };
    deps.pushRoute = [](const QString &route) { AppRoutes::instance()->push(route); };
    LoginViewModel::setDefaultDeps(deps);

    // The e-mail code step and the password reset page.
    auto *snackBar = qobject_cast<SnackBarModel *>(context.snackBar());
    auto showSnack = [snackBar](const QString &text, qint64 durationMs) {
        if (!snackBar)
            return;
        SnackMessage message;
        message.text = text;
        message.durationMs = durationMs;
        snackBar->show(message);
    };
    // Null only when no seam was installed at start-up and none was made here, as can happen when
    // a panel was given through useSignInPanel. The e-mail code, reset and registration defaults
    // are then left as they were.
    PanelApi *seamForPages = panelApi() ? panelApi() : ownPanelSeam();
    if (seamForPages) {
        EmailCodeServices emailCode;
        emailCode.sendEmailVerify = [seamForPages](QString email, bool reset) { return seamForPages->sendEmailVerify(std::move(email), reset); };
        emailCode.showSnackBar = showSnack;
        EmailCodeServices::setDefault(emailCode);
        ResetPasswordDeps reset;
        reset.panel = seamForPages;
        reset.turnstileDialog = [](QObject *contextObject, QString siteKey) { return showPpanelTurnstileDialog(contextObject, std::move(siteKey)); };
        reset.showSnackBar = showSnack;
        ResetPasswordViewModel::setDefaultDeps(reset);

        RegisterDeps registration;
        registration.panel = seamForPages;
        registration.ensureOssConfigLoaded = []() { return ConfigService::instance().ensureOssConfigLoaded(); };
        // The clipboard may be absent, in which case the page gets an empty string.
        registration.readClipboard = []() {
            QClipboard *clipboard = QGuiApplication::clipboard();
            return clipboard ? clipboard->text() : QString();
        };
        registration.writeSecure = [](const QString &key, const QString &value) { SecurePreferences::instance().setString(key, value); };
        registration.recaptchaV3Dialog = [](QObject *contextObject, QString siteKey) {
            return showPanelRecaptchaV3Dialog(contextObject, std::move(siteKey));
        };
        registration.turnstileDialog = [](QObject *contextObject, QString siteKey) {
            return showPpanelTurnstileDialog(contextObject, std::move(siteKey));
        };
        registration.completeLogin = [](std::function<bool()> mounted, PanelLoginNavigation mode) {
            return completePanelLogin(PanelLogin::defaultDeps(), std::move(mounted), mode);
        };
        // Separate from showSnack because registration also chooses the tone: primary true gives
        // the primary tone, false the plain one.
        registration.showSnackBar = [snackBar](const QString &text, qint64 durationMs, bool primary) {
            if (!snackBar)
                return;
            SnackMessage message;
            message.text = text;
            message.durationMs = durationMs;
            message.tone = primary ? MessageTone::primary : MessageTone::plain;
            snackBar->show(message);
        };
        RegisterViewModel::setDefaultDeps(registration);
    }
    ChangePasswordDeps change;
    change.panel = seamForPages;
    change.showSnackBar = showSnack;
    change.resetTicketUnread = []() { TicketUnreadState::instance().reset(); };
    change.updateTray = [system = &context.systemAction()]() { fireAndForget(system->updateTray(), QStringLiteral("tray update")); };
    // Uses the single key "password", which forgetPassword removes; other remembered values are
    // not touched by either.
    change.rememberPassword = [](const QString &password) { return SecurePreferences::instance().setString(QStringLiteral("password"), password); };
    change.forgetPassword = []() { SecurePreferences::instance().remove(QStringLiteral("password")); };
    // Going back to "/" closes what is open over the root and wakes the watcher set by
    // startFirstRoute, if there is one, which then opens a new gate.
    change.restartAtGate = []() { AppRoutes::instance()->resetTo(QStringLiteral("/")); };
    ChangePasswordViewModel::setDefaultDeps(change);
    // Three routes have pages of their own. Others, such as "/foo", push the pending page with the
    // route as its text. The change password page goes through its own opener because it is shown
    // as an extend page and not pushed.
    AppRoutes::setPushHandler([](const QString &route) {
        if (route == QLatin1String("/change_password")) {
            openChangePasswordPage(nullptr);
            return;
        }
        if (route == QLatin1String("/register")) {
            QmlView page(QUrl(QStringLiteral("qrc:/qt/qml/Dravik/Login/RegisterPage.qml")));
            fireAndForget(pushPage(nullptr, page), QStringLiteral("push ") + route);
            return;
        }
        if (route == QLatin1String("/reset_password")) {
            QmlView page(QUrl(QStringLiteral("qrc:/qt/qml/Dravik/Login/ResetPasswordPage.qml")));
            fireAndForget(pushPage(nullptr, page), QStringLiteral("push ") + route);
            return;
        }
        QmlView page(QUrl(QStringLiteral("qrc:/qt/qml/Dravik/Login/PendingRoutePage.qml")), {{QStringLiteral("route"), route}});
        fireAndForget(pushPage(nullptr, page), QStringLiteral("push ") + route);
    });

    // A route alone on the stack: every page, sheet and dialog over the root closes.
    AppRoutes::setClearHandler([]() {
        OverlayHost *host = OverlayHost::rootHost();
        if (!host)
            return;
        // Dismissing an entry can change the host's list or destroy other entries, so the loop
        // runs over a copy of guarded pointers. Prepending reverses the order: entries A, B, C are
        // dismissed as C, B, A.
        QList<QPointer<OverlayEntry>> open;
        for (OverlayEntry *entry : host->openEntries())
            open.prepend(entry);
        // An entry may have gone, or begun to close, because of a dismissal earlier in this loop;
        // both cases are passed over.
        for (const QPointer<OverlayEntry> &entry : open)
            if (entry && !entry->closing())
                entry->dismiss(true);
    });

    LoginToolbarSources toolbar;
    toolbar.appSetting = context.container().settings.appSetting;
    toolbar.themeSetting = context.container().settings.themeSetting;
    toolbar.customerServiceAddress = [signIn]() { return signIn->customerServiceAddress(); };
    toolbar.onRemoteConfigChanged = [signIn](QObject *owner, std::function<void()> fn) {
        return signIn->onRemoteConfigChanged(owner, std::move(fn));
    };
    toolbar.openThemeView = [](QObject *owner) {
        // The settings' own theme page, beside the sign-in page.
        const QUrl url = ToolsRoutes::loadable(ToolsRoutes::url(QStringLiteral("theme")));
        // An empty URL means there is no theme page to load, so the pending page opens instead, at
        // the same width.
        if (url.isEmpty()) {
            openPendingPage(owner, QStringLiteral("theme"), LoginToolbar::kThemeViewMaxWidth);
            return;
        }
        ExtendProps props;
        props.maxWidth = LoginToolbar::kThemeViewMaxWidth;
        fireAndForget(showExtend(owner, QmlView(url), props), QStringLiteral("open theme"));
    };
    // The chat without user data: nobody is signed in here.
    toolbar.openCustomerService = [](QObject *owner) { openCustomerService(owner); };
    LoginToolbarModel::setDefaultSources(toolbar);

    // The error is asked for at each call and not stored here, so the pages see the panel's
    // current state. Its fields are copied into AuthKit's own type.
    AuthKit::setPendingErrorSource([signIn]() {
        const PanelAvailabilityError error = signIn->availabilityError();
        return AuthKit::PendingError{error.code, error.configDetail, error.hostDetail};
    });
}

namespace {

// Builds a fresh set for each gate. The user info and session calls go to this context's
// PanelState, so a gate must not be used after its context.
GateDeps gateDeps(AppContext &context)
{
    GateDeps d;
    // The preference store opens when it is made, before any page.
    d.preferencesReady = []() -> QCoro::Task<> { co_return; };
    d.migrateLegacyPlaintext = []() { SecurePreferences::instance().migrateLegacyPlaintext(); };
    d.migrateLegacySubscriptionProfileStorage = []() { appPath().migrateLegacySubscriptionProfileStorage(); };
    d.initPlatformKind = []() { return hostSystem().initPlatformKind(); };
    // This platform sends no extra User-Agent tag; the global one stays empty.
    d.setUserAgentTag = [](const QString &) {};
    d.loadCachedRemoteConfig = []() { ConfigService::instance().loadCachedRemoteConfig(); };
    d.loadSavedApiBaseUrl = []() { return ApiService::instance().loadSavedApiBaseUrl(); };
    d.loadSavedToken = []() { return ApiService::instance().loadSavedToken(); };
    d.hasSessionToken = []() { return ApiService::instance().isLoggedIn(); };
    // A missing address reaches the gate as an empty string.
    d.apiBaseUrl = []() { return currentApiBaseUrl().value_or(QString()); };
    PanelState *panelState = &context.panel();
    d.restoreUserInfoFromCache = [panelState]() { return panelState->restoreUserInfoFromCache(); };
    d.restoreSubscribeInfoFromCache = [panelState]() { return panelState->restoreSubscribeInfoFromCache(); };
    d.notifyStartupSessionReady = [panelState]() { panelState->notifyStartupSessionReady(); };
    d.ensureOssConfigLoaded = []() { return ConfigService::instance().ensureOssConfigLoaded(); };
    d.checkAvailability = [](bool force) { return ConfigService::instance().checkAvailability(force); };
    d.refreshTokenOnAppStartup = [](bool force) { return ApiService::instance().refreshTokenOnAppStartup(force); };
    d.replaceRoute = [](const QString &route) { AppRoutes::instance()->replace(route); };
    return d;
}

// Returns a reference so that startFirstRoute and stopSignIn share and replace the same
// connection. Before the first watcher it is an empty connection, and disconnecting that does
// nothing.
QMetaObject::Connection &rootWatcher()
{
    static QMetaObject::Connection connection;
    return connection;
}

// The gate of the current "/" route; a new one each time the root returns to "/".
QPointer<GatePage> &currentGate()
{
    // The pointer clears itself when the gate is deleted, so a non-null value means that the
    // object still exists, though its deletion may already be scheduled.
    static QPointer<GatePage> gate;
    return gate;
}

// Only startFirstRoute's direct call passes beforeSignIn; the watcher's calls use the empty
// default, which is why the callback belongs to the first gate alone.
void openGate(AppContext &context, std::function<void()> beforeSignIn = {})
{
    // The old gate is deleted later and not at once, because this can run inside a route change. A
    // second deleteLater on the same gate does no harm.
    if (currentGate())
        currentGate()->deleteLater();
    GateDeps deps = gateDeps(context);
    deps.beforeSignIn = std::move(beforeSignIn);
    // The parent is the process-wide AppRoutes, which would keep the gate beyond the run; the
    // connection to the context's destruction below ends it sooner.
    auto *gate = new GatePage(std::move(deps), AppRoutes::instance());
    currentGate() = gate;
    // The gate leaves with its route.
    QObject::connect(AppRoutes::instance(), &AppRoutes::currentChanged, gate, [gate]() {
        // Deletion is deferred because the route change may come from the gate's own replaceRoute
        // call, with its code still on the stack.
        if (AppRoutes::instance()->current() != QLatin1String("/"))
            gate->deleteLater();
    });
    // Nor does it outlive the run whose parts it uses.
    QObject::connect(&context, &QObject::destroyed, gate, &QObject::deleteLater);
    // Comes last because start may change the route right away, and the connection that removes
    // the gate must exist by then.
    gate->start();
}

} // namespace

// May be called at any time, also twice or before a first run: an empty connection and a null gate
// are both passed over.
void stopSignIn()
{
    QObject::disconnect(rootWatcher());
    rootWatcher() = {};
    if (currentGate())
        currentGate()->deleteLater();
}

// Has three outcomes: "login" goes to "/login", another label such as "logs" goes to "/home", and
// an empty page or "home" leaves the choice to the gate. The first two open no gate and set no
// watcher.
void startFirstRoute(AppContext &context, const QString &page, std::function<void()> beforeSignIn)
{
    AppRoutes *routes = AppRoutes::instance();
    // One watcher of the root per process, over the latest run's parts.
    QObject::disconnect(rootWatcher());
    if (page == QLatin1String("login")) {
        // Runs before the route changes, because the login page is made in answer to that change.
        if (beforeSignIn)
            beforeSignIn();
        routes->replace(QStringLiteral("/login"));
        return;
    }
    // The stored session is not consulted on this path, and beforeSignIn is not called.
    if (!page.isEmpty() && page != QLatin1String("home")) {
        routes->replace(QStringLiteral("/home"));
        return;
    }
    // Whenever the root comes back to "/" (after a password change), the gate decides again.
    // The context is the watcher's receiver: it ends with the run's parts.
    AppContext *ctx = &context;
    // The handle is kept so that the next run, or stopSignIn, can cut this watcher even while its
    // context is still alive.
    rootWatcher() = QObject::connect(routes, &AppRoutes::currentChanged, ctx, [ctx]() {
        if (AppRoutes::instance()->current() == QLatin1String("/"))
            openGate(*ctx);
    });
    // The first gate is opened directly: installSignIn put the root at "/" before this watcher
    // existed, so no change signal will arrive for it.
    openGate(context, std::move(beforeSignIn));
}
