/*
 * Builds the dashboard's models from the application context, owns them, and publishes them
 * through process-wide instance and default setters. The constructor wires cells, actions and
 * dialogs into the card and the page model; the page's hooks then open the proxy sheet, side pages
 * and pop-ups as detached coroutines. Coroutines that touch the dashboard's objects after a wait
 * hold a QPointer and test it first, as the objects may be gone by then. The session shell works
 * the other way: at the end of a session it empties the user's cells and leads to the sign-in
 * page. The destructor withdraws the published pointers before the objects behind them are
 * destroyed.
 */
#include "app/dashboard_root.h"
#include "pagekit/panelkit/page_openers.h"

#include "app/app_context.h"
#include "common/notice/notice_client.h"
#include "common/panel/api_service.h"
#include "common/panel/config_service.h"
#include "common/panel/support_api.h"
#include "foundation/async.h"
#include "foundation/logging.h"
#include "l10n/l10n.h"
#include "pages/checkin/checkin_model.h"
#include "pages/home_pager.h"
#include "pages/notice/client_notices.h"
#include "pages/notice/notice_hub.h"
#include "providers/actions/actions.h"
#include "providers/actions/profiles_action.h"
#include "providers/database_cells.h"
#include "providers/derived_cells.h"
#include "providers/panel_state.h"
#include "providers/profile_cells.h"
#include "providers/subscription_profile_sync.h"
#include "pages/dashboard/campus_card.h"
#include "pages/dashboard/campus_wiring.h"
#include "pages/dashboard/dashboard_model.h"
#include "pages/dashboard/dashboard_popups.h"
#include "pages/dashboard/dashboard_wiring.h"
#include "pages/dashboard/proxy_selector.h"
#include "pages/dashboard/proxy_selector_models.h"
#include "pages/dashboard/text_faces.h"
#include "pagekit/panelkit/app_seams.h"
#include "widgets/dialogs.h"
#include "widgets/overlay_host.h"
#include "pages/login/app_routes.h"

#include <QGuiApplication>
#include <QTimer>

// The campus card's dialogs through the kit's facade: the confirmation as a
// message dialog with a cancel button, the operator picker as an options
// dialog over the operators' labels.
class KitDashboardDialogs final : public DashboardDialogs {
public:
    // With a valid colour the message is escaped before it goes into the font element, so a "<" in
    // it shows as a character. Without one the message is passed on unchanged. The answer is
    // returned as it comes: nullopt stays distinct from false for the caller to judge.
    QCoro::Task<std::optional<bool>> showMessage(QString title, QString message, QColor messageColor) override
    {
        MessageOptions options;
        options.title = title;
        options.cancelable = true;
        // The message dialog's text is a rich text span: the note in its colour.
        if (messageColor.isValid())
            message = QStringLiteral("<font color=\"%1\">%2</font>").arg(messageColor.name(), message.toHtmlEscaped());
        std::optional<bool> answer = co_await Dialogs::showMessage(std::move(message), options);
        co_return answer;
    }

    // The dialog deals in label text, not positions: current goes in as its label, and the chosen
    // label is turned back into an index. A current outside the list, such as -1, passes no preset
    // value. Closing without a choice gives nullopt.
    QCoro::Task<std::optional<int>> pickOption(QString title, QString hint, QStringList labels, int current) override
    {
        QVariantList options;
        for (const QString &label : labels)
            options.append(label);
        QVariantMap props{{QStringLiteral("title"), title}, {QStringLiteral("options"), options}, {QStringLiteral("hint"), hint}};
        if (current >= 0 && current < labels.size())
            props.insert(QStringLiteral("value"), labels.at(current));
        QmlView view(QUrl(QStringLiteral("qrc:/qt/qml/Dravik/Widgets/OptionsDialog.qml")), props);
        const std::optional<QString> chosen = co_await Dialogs::showCommonDialog<QString>(std::move(view));
        if (!chosen)
            co_return std::nullopt;
        // The first match wins, so labels must be distinct: with "A", "B", "A" a choice of the
        // last entry would give 0.
        const int index = int(labels.indexOf(*chosen));
        co_return index < 0 ? std::nullopt : std::optional<int>(index);
    }
};

namespace {

// Hands over the cells themselves rather than their present values, so the card can follow later
// changes. The delay function keeps a plain pointer into the context, which must therefore outlive
// the card.
ProxySelectorCells dashboardSelectorCells(AppContext &context)
{
    DerivedCells *derived = &context.derived();
    ProxySelectorCells cells;
    cells.currentGroups = derived->currentGroupsState;
    cells.groups = context.container().runtime.groups;
    cells.currentProfile = context.profileCells().currentProfile;
    cells.subscriptionStatus = context.panel().subscriptionStatus;
    cells.profiles = context.databaseCells().profiles;
    cells.delay = [derived](QString proxy, std::optional<QString> url) {
        return std::shared_ptr<cells::Cell<std::optional<int>>>(derived->delay({std::move(proxy), std::move(url)}));
    };
    cells.store = []() -> std::optional<qint64> {
        // No configuration held gives nullopt, which the card can tell apart from a configured 0.
        const auto held = ConfigService::instance().currentConfig();
        return held ? std::optional<qint64>(held->store) : std::nullopt;
    };
    return cells;
}

// Gathers what the pop-ups of one showing need. Several functions capture plain pointers to the
// panel state and the preferences, so the context must outlive the pop-ups that hold them.
DashboardPopupDeps dashboardPopupDeps(AppContext &context)
{
    DashboardPopupDeps deps;
    PanelState *panel = &context.panel();
    Preferences *prefs = &context.preferences();
    // Gives an empty string while no user info is held; awaitUserEmail below is the way to wait
    // for it.
    deps.userEmail = [panel]() {
        const auto &user = panel->userInfo->value();
        return user ? user->email : QString();
    };
    // A fresh sign-in shows the dashboard before the user info has come: the
    // marks wait for the e-mail they are kept under.
    deps.awaitUserEmail = [user = panel->userInfo]() { return waitForUserEmail(user); };
    // A coroutine in form only: nothing in the body waits, so the preferences are read within the
    // call itself.
    deps.hasReadNoticePopupToday = [prefs](QString userKey) -> QCoro::Task<bool> {
        co_return notices::hasReadNoticePopupToday(*prefs, Clock::instance(), userKey);
    };
    // A failed write is ignored: the pop-up may then show again.
    deps.markNoticePopupReadToday = [prefs](QString userKey) -> QCoro::Task<> {
        notices::markNoticePopupReadToday(*prefs, Clock::instance(), userKey);
        co_return;
    };
    deps.clientNotices = []() -> QCoro::Task<QList<Json>> {
        // The instance is null once the dashboard root has withdrawn it; the pop-ups then get an
        // empty list instead of a failure.
        ClientNotices *notices = ClientNotices::instance();
        if (!notices)
            co_return QList<Json>{};
        QList<Json> list = co_await notices->current();
        co_return list;
    };
    // Closed however (the button, a tap outside): the route's empty result.
    deps.showNoticeDialog = [](QString title, QString content) -> QCoro::Task<> {
        const QVariantMap props{{QStringLiteral("title"), title}, {QStringLiteral("content"), content}};
        QmlView view(NoticeHub::noticeDialogUrl(), props);
        co_await Dialogs::showDialog(std::move(view));
    };
    deps.remoteCheckIn = []() -> std::optional<qint64> {
        const auto held = ConfigService::instance().currentConfig();
        return held ? std::optional<qint64>(held->checkIn) : std::nullopt;
    };
    deps.ensureRemoteConfigLoaded = []() { return ConfigService::instance().ensureOssConfigLoaded(); };
    deps.subscribeInfo = panel->subscribeInfo;
    deps.preferenceString = [prefs](QString key) -> QCoro::Task<std::optional<QString>> { co_return prefs->getString(key); };
    // Started detached, so the caller goes on without waiting for the dialog to close.
    deps.showCheckinDialog = [](QString key) { fireAndForget(showCheckinDialog(std::move(key)), QStringLiteral("check-in dialog")); };
    // Fetched once here. As these deps are built anew for each showing of the page, the title is
    // fetched again with the next showing.
    deps.noticeCenterTitle = appLocalizations().noticeCenter();
    return deps;
}

} // namespace

// ---- session shell ----

bool AppSessionShell::isAppInForeground() const
{
    // An inactive application still counts as foreground: a window that is visible but has lost
    // the focus passes, while a hidden or suspended one does not.
    const Qt::ApplicationState state = QGuiApplication::applicationState();
    return state != Qt::ApplicationSuspended && state != Qt::ApplicationHidden;
}

// Empties what belongs to the signed-in account, so that the next session does not start with it.
// The steps that need no wait come first: user info, subscription and notices are already cleared
// when the currency, the one awaited step, begins.
QCoro::Task<> AppSessionShell::clearPanelCells()
{
    PanelState &panel = m_context.panel();
    panel.clearUserInfo();
    panel.clearSubscribeInfo();
    panel.resetRefreshThrottle();
    ApiService::instance()._clearNoticesCache();
    // The notices exist as long as the dashboard root does; a session may also end without it.
    if (ClientNotices *notices = ClientNotices::instance())
        notices->clear();
    QCoro::Task<> currency = panel.clearCurrency();
    co_await std::move(currency);
}

// The marks are reset through a static call, so this works whether or not any pop-ups exist at the
// moment.
void AppSessionShell::resetDashboardMarks() { DashboardPopupMarks::reset(); }

// Looks for the profile in the list held by the database cell before asking for its removal, so a
// repeated call after the profile has left the list does nothing.
QCoro::Task<> AppSessionShell::deleteSubscriptionProfile()
{
    bool present = false;
    if (const auto list = m_context.databaseCells().profiles->value())
        for (const Profile &profile : *list)
            present = present || profile.id == Profile::kSubscriptionProfileId;
    // A list that holds no value yet counts as absent too, so nothing is deleted in that case.
    if (!present)
        co_return;
    QCoro::Task<> removing = m_context.profilesAction().deleteProfile(Profile::kSubscriptionProfileId);
    co_await std::move(removing);
}

bool AppSessionShell::navigateToLoginRoute()
{
    // Signed out or the session expired: the sign-in page replaces the
    // route shown.
    commonPrint().log(QStringLiteral("session ended; to the sign-in page"), LogLevel::info);
    AppRoutes::instance()->replace(QStringLiteral("/login"));
    // Returned in every case: it says that the route change was requested, not that the sign-in
    // page has loaded.
    return true;
}

// ---- dashboard ----

QUrl DashboardRoot::pageUrl() { return QUrl(QStringLiteral("qrc:/qt/qml/Dravik/Dashboard/DashboardPage.qml")); }

QUrl DashboardRoot::proxySheetUrl() { return QUrl(QStringLiteral("qrc:/qt/qml/Dravik/Dashboard/ProxySelectorSheetPanel.qml")); }

QUrl DashboardRoot::sheetPlaceholderUrl() { return QUrl(QStringLiteral("qrc:/qt/qml/Dravik/Pages/SheetPlaceholderPage.qml")); }

// The order matters: the card is built before the model that points to it, and the model is
// published near the end, once its hooks, the session shell and the notices are in place. The
// context is kept by reference and must outlive this object.
DashboardRoot::DashboardRoot(AppContext &context, QObject *parent) : QObject(parent), m_context(context)
{
    m_card = std::make_unique<ProxySelectorCardModel>();
    m_card->bind(dashboardSelectorCells(context));
    // The subscription alert is the window's snack bar; its action shows the plans page.
    m_card->setMessenger([]() { return appSeams().messenger; });
    // The navigator is looked up when the request comes; without one the request does nothing. The
    // card is also the connection's context object, so the connection ends with it.
    QObject::connect(m_card.get(), &ProxySelectorCardModel::plansPageRequested, m_card.get(), []() {
        if (PanelNavigator *navigator = appSeams().navigator)
            navigator->toPage(PageLabel::plans);
    });
    m_model = std::make_unique<DashboardModel>(
        dashboardCellsFrom(context.container(), context.derived(), context.actions(), context.networkDetection(),
                           QStringLiteral(DRAVIK_APP_VERSION)),
        dashboardRoadDepsFrom(context.container(), context.derived(), context.actions()));
    // The model is given a plain pointer, so the card must outlive it; the destructor resets the
    // model first for this reason.
    m_model->setProxySelector(m_card.get());

    DashboardHooks hooks;
    // The proxy sheet's coroutine can outlast this object, hence the QPointer. The hooks below
    // that capture this directly are held by the model, which this object owns and resets in its
    // destructor.
    QPointer<DashboardRoot> self(this);
    hooks.openProxySheet = [self]() { fireAndForget(runProxySheet(self), QStringLiteral("proxy sheet")); };
    hooks.openNoticeCenter = []() { openNoticeCenter(); };
    hooks.noticeBar = NoticeHub::noticeBarUrl();
    // Opens the page behind a shortcut by name. The added rules have a view of their own; the
    // other two go through a registered opener, and a placeholder with the page's title stands in
    // when that opener does not take the request.
    hooks.openShortcut = [this](const QString &name) {
        if (name == QLatin1String("addedRules")) {
            // The added rules page, as the advanced page opens it (no blur behind).
            QmlView view(QUrl(QStringLiteral("qrc:/qt/qml/Dravik/Tools/AddedRulesView.qml")));
            // The view is a parameter, not a capture: a coroutine keeps its parameters in its own
            // frame, while captures live in the lambda object, which is gone when this block ends
            // although the page is still open.
            auto showing = [](QmlView content) -> QCoro::Task<> {
                co_await showExtend(nullptr, std::move(content), ExtendProps(400, false));
            };
            fireAndForget(showing(std::move(view)), QStringLiteral("added rules"));
            return;
        }
        // The scripts and chain proxy pages, when built in.
        const QString opener = name == QLatin1String("landingProxy")      ? QStringLiteral("landing_proxy")
                             : name == QLatin1String("overrideScripts") ? QStringLiteral("override_scripts")
                                                                        : QString();
        // For "landingProxy" this tries "landing_proxy"; a false result leads on to the
        // placeholder below. An empty opener name skips the attempt.
        if (!opener.isEmpty() && PageOpeners::open(opener, nullptr))
            return;
        const AppLocalizations &t = appLocalizations();
        const QString title = name == QLatin1String("landingProxy") ? t.landingProxy()
                            : name == QLatin1String("addedRules")   ? t.addedRules()
                                                                      : t.overrideScript();
        // A width of 0 leaves the default maximum width in place.
        openBeside(title, 0);
    };
    AppContext *ctx = &context;
    // The popups of one showing of the page, once start-up has restored the
    // stored session (the page is built before that).
    hooks.pageShown = [this, ctx]() {
        // Replaces the pop-ups of an earlier showing, if there are any left, so each showing
        // starts with its own object.
        m_popups = std::make_unique<DashboardPopups>(dashboardPopupDeps(*ctx));
        auto starting = [](AppContext *context, QPointer<DashboardRoot> owner, DashboardPopups *popups) -> QCoro::Task<> {
            co_await context->whenAttached();
            // During the wait the page may have gone or been shown again. The pop-ups start only
            // if they are still the ones owned here; until that comparison holds, the plain
            // pointer may be stale and must not be dereferenced.
            if (owner && owner->m_popups.get() == popups)
                popups->start();
            if (owner && owner->m_picturePage.startsWith(QLatin1String("notice-center"))) {
                // The request is served once: the exact name must be compared before clear()
                // empties it. "notice-center-open" passes openAtStart as 1, while another name
                // with the "notice-center" prefix opens the page without properties.
                const bool open = owner->m_picturePage == QLatin1String("notice-center-open");
                owner->m_picturePage.clear();
                openNoticeCenter(open ? QVariantMap{{QStringLiteral("openAtStart"), 1}} : QVariantMap{});
            }
        };
        fireAndForget(starting(ctx, QPointer<DashboardRoot>(this), m_popups.get()), QStringLiteral("dashboard popups"));
    };
    // If the start-up is still being awaited, the owned pointer is now null, so the comparison in
    // the waiting coroutine fails and these pop-ups do not start.
    hooks.pageGone = [this]() { m_popups.reset(); };
    m_model->setHooks(std::move(hooks));

    // The campus card's dialogs go through the kit's facade.
    m_dialogs = std::make_unique<KitDashboardDialogs>();
    // Registered as a plain pointer; m_dialogs keeps the object alive until the destructor has
    // withdrawn it.
    CampusCardController::setDefaultDialogs(m_dialogs.get());

    // A completed sign-in and the clearing of the sign-in data reset the
    // popups' marks.
    m_watches.push_back(context.panel().refreshSignal->listen([](const PanelRefreshSignalValue &signal) {
        // Other kinds of refresh leave the marks as they are.
        if (signal.kind == PanelRefreshKind::login)
            DashboardPopupMarks::reset();
    }));
    m_session = std::make_unique<AppSessionShell>(context);
    SessionAuth::setShell(m_session.get());

    // The client notices of the run, read by the pop-up and the notice bar;
    // the bar moves while the dashboard is active.
    m_clientNotices = std::make_unique<ClientNotices>();
    ClientNotices::setInstance(m_clientNotices.get());
    NoticeHub *hub = NoticeHub::instance();
    hub->setClientNotices(m_clientNotices.get());
    hub->setOpenNoticeCenter([]() { openNoticeCenter(); });
    auto uiActive = context.derived().dashboardUiActive;
    // The present value is handed over first and the listener then follows the changes, so the hub
    // does not have to wait for a change to be right.
    hub->setDashboardActive(uiActive->value());
    m_watches.push_back(uiActive->listen([](bool active) { NoticeHub::instance()->setDashboardActive(active); }));
    // A value read before start-up restored the stored session is built again.
    auto afterAttach = [](AppContext *ctx, QPointer<ClientNotices> notices) -> QCoro::Task<> {
        co_await ctx->whenAttached();
        if (notices)
            notices->invalidate();
    };
    // The notices belong to this object and can be gone before start-up ends, so the coroutine
    // gets a QPointer and skips the invalidation when it is null.
    fireAndForget(afterAttach(&context, QPointer<ClientNotices>(m_clientNotices.get())), QStringLiteral("client notices"));

    // A start with a stored session shows the home page first: the engines
    // of its text faces are made on the event loop's first turn, while the
    // loader thread reads the home route and its page (the root view's read
    // needs the font lock for the style's face, so they are not made before
    // that), rather than one by one as the page is built.
    if (ApiService::instance().hasSavedToken())
        QTimer::singleShot(0, this, []() { prepareTextFaces(signedInStartFaces(), QGuiApplication::font()); });
    // From here on other code can reach the model, so its selector and hooks must already be set.
    DashboardModel::setInstance(m_model.get());
    HomePager::registerPage(PageLabel::dashboard, pageUrl());
}

// Returns without waiting for the page to close. The properties are handed to the page as they
// are; the pop-up start above uses them to pass openAtStart.
void DashboardRoot::openNoticeCenter(const QVariantMap &pageProps)
{
    QmlView view(NoticeHub::noticePageUrl(), pageProps);
    ExtendProps extendProps;
    extendProps.maxWidth = NoticeHub::kNoticeCenterWidth;
    auto showing = [](QmlView content, ExtendProps extend) -> QCoro::Task<> { co_await showExtend(nullptr, std::move(content), extend); };
    fireAndForget(showing(std::move(view), extendProps), QStringLiteral("notice centre"));
}

// The pop-ups go first, as their functions use the notices and panel state. The instances, the
// shell and the default dialogs are withdrawn only if they still point to this root's own objects,
// so a root that has registered its own in the meantime keeps them.
DashboardRoot::~DashboardRoot()
{
    m_popups.reset();
    if (ClientNotices::instance() == m_clientNotices.get())
        ClientNotices::setInstance(nullptr);
    NoticeHub::instance()->setClientNotices(nullptr);
    NoticeHub::instance()->setOpenNoticeCenter({});
    if (SessionAuth::shell() == m_session.get())
        SessionAuth::setShell(nullptr);
    if (CampusCardController::defaultDialogs() == m_dialogs.get())
        CampusCardController::setDefaultDialogs(nullptr);
    // The sheet model is a QObject child of this root and is deleted with it; here it is only told
    // to close.
    if (m_sheet)
        m_sheet->close();
    // Both sets of listeners are dropped before the model and the card, so that a cell change can
    // no longer call into a half-destroyed dashboard.
    m_sheetWatches.clear();
    m_watches.clear();
    if (DashboardModel::instance() == m_model.get())
        DashboardModel::setInstance(nullptr);
    m_model.reset();
    m_card.reset();
}

// Null while no sheet is open: runProxySheet sets the pointer and clears it again. The caller does
// not own the result.
ProxySelectorSheetModel *DashboardRoot::proxySheet() const { return m_sheet.data(); }

// Rebuilds the sheet's whole list from the cells' present values. It runs once before the sheet
// opens and again from the listeners, and does nothing without a sheet.
void DashboardRoot::refreshSheetGroups()
{
    if (!m_sheet)
        return;
    DerivedCells *derived = &m_context.derived();
    // The selectedOf function below refers to these two locals, so it is valid only during this
    // call.
    const auto allGroups = m_context.container().runtime.groups->value();
    const auto selected = derived->selectedMap->value();
    // Finds the proxy shown as selected, in three steps: a non-empty entry in the selected map,
    // then the running group of the same name, then the group's own value. With an entry "Auto"
    // mapped to an empty string and a running group "Auto" whose now is "HK-1", the result is
    // "HK-1".
    auto selectedOf = [&allGroups, &selected](const Group &group) -> QString {
        for (const auto &[name, proxy] : selected)
            if (name == group.name && !proxy.isEmpty())
                return proxy;
        // The first running group with this name decides, even if its now is unset: the result is
        // then empty. The fallback below is reached when there is no list or the name is not in
        // it.
        if (allGroups)
            for (const Group &known : *allGroups)
                if (known.name == group.name)
                    return known.now.value_or(QString());
        return group.now.value_or(QString());
    };
    // Delays are read as plain values here, so a new delay reaches the sheet through another call
    // of this method, which the listener on delayDataSource makes.
    m_sheet->setGroups(proxy_selector::sheetGroups(
        derived->currentGroupsState->value().value,
        [derived](const QString &proxy, const std::optional<QString> &url) { return derived->delay({proxy, url})->value(); },
        selectedOf));
}

// Opens the proxy sheet and stays suspended until it closes. It takes a QPointer because the root
// may be destroyed during that wait. A second request while a sheet is open is dropped, as is one
// without an overlay host to show it.
QCoro::Task<> DashboardRoot::runProxySheet(QPointer<DashboardRoot> self)
{
    if (!self || self->m_sheet || !OverlayHost::rootHost())
        co_return;
    AppContext &context = self->m_context;
    auto *sheet = new ProxySelectorSheetModel(self);
    ProxySheetWiring wiring;
    wiring.subscription = SubscriptionProfileSync::ref();
    wiring.actions = &context.actions();
    wiring.config = &ConfigService::instance();
    DerivedCells *derived = &context.derived();
    ProfileCells *profiles = &context.profileCells();
    // The wiring gets functions rather than values, so the sheet's seams read the groups and the
    // profile as they are at the time of the call.
    wiring.currentGroups = [derived]() { return derived->currentGroupsState->value().value; };
    wiring.currentProfile = [profiles]() { return profiles->currentProfile->value(); };
    ProxySelectorSheetModel::Seams seams = proxySheetSeamsFrom(wiring);
    QPointer<DashboardRoot> owner = self;
    // Set after proxySheetSeamsFrom on purpose: this and selectProxy below replace whatever that
    // function put in the two fields.
    seams.isValid = [owner]() { return !owner.isNull(); };
    Actions *actions = &context.actions();
    seams.selectProxy = [actions](QString group, QString proxy) {
        // Runs detached and holds no pointer to the sheet, so closing the sheet does not stop the
        // change.
        fireAndForget(actions->proxies.changeProxy(std::move(group), std::move(proxy)), QStringLiteral("select proxy"));
    };
    sheet->setSeams(std::move(seams));
    // Must come before the refresh, which returns at once while m_sheet is null, and before the
    // wait, so that the test at the top turns away a second request.
    self->m_sheet = sheet;
    self->refreshSheetGroups();
    // The list follows the groups and their delays while the sheet is open.
    self->m_sheetWatches.push_back(derived->currentGroupsState->listen([owner]() {
        if (owner)
            owner->refreshSheetGroups();
    }));
    self->m_sheetWatches.push_back(context.container().runtime.delayDataSource->listen([owner]() {
        if (owner)
            owner->refreshSheetGroups();
    }));
    // The selected map and the running groups both feed selectedOf, so a change in either can
    // change the proxy marked in the sheet.
    self->m_sheetWatches.push_back(derived->selectedMap->listen([owner]() {
        if (owner)
            owner->refreshSheetGroups();
    }));
    self->m_sheetWatches.push_back(context.container().runtime.groups->listen([owner]() {
        if (owner)
            owner->refreshSheetGroups();
    }));

    OverlayEntry::Options options;
    options.kind = OverlayKind::BottomSheet;
    options.scrollControlled = true;
    options.blur = false;
    // The model travels as a plain QObject pointer, a type QVariant and QML handle without the
    // subclass being registered.
    options.view = QmlView(proxySheetUrl(), QVariantMap{{QStringLiteral("model"), QVariant::fromValue(static_cast<QObject *>(sheet))}});
    // Sheet and root are tracked separately, because either may be gone after the wait. A
    // destroyed root has deleted the sheet as its child, and then both blocks below are skipped.
    QPointer<ProxySelectorSheetModel> guard(sheet);
    co_await OverlayHost::rootHost()->openAndWait(std::move(options));
    if (guard) {
        guard->close();
        // Deletion is left to the event loop, so code still running on the sheet model can finish
        // first.
        guard->deleteLater();
    }
    if (self) {
        // Ends the four listeners of this opening; otherwise another four would be added each time
        // the sheet is shown. Clearing m_sheet then lets the next request through.
        self->m_sheetWatches.clear();
        self->m_sheet = nullptr;
    }
}

// Shows the placeholder page under the given title and returns without waiting for it to close. A
// maxWidth of 0 or less keeps the default of ExtendProps; 400, for example, would replace it.
void DashboardRoot::openBeside(const QString &title, double maxWidth)
{
    QmlView view(sheetPlaceholderUrl(), QVariantMap{{QStringLiteral("title"), title}});
    ExtendProps props;
    if (maxWidth > 0)
        props.maxWidth = maxWidth;
    auto showing = [](QmlView content, ExtendProps extend) -> QCoro::Task<> { co_await showExtend(nullptr, std::move(content), extend); };
    fireAndForget(showing(std::move(view), props), QStringLiteral("side page"));
}
