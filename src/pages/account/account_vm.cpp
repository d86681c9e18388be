/*
 * Drives the account page's state. Panel records reach it two ways, through cell listeners
 * attached in start() and through the loads in fetchData(), and both paths write the same record,
 * loading and error members, from which view() and card() are worked out on each read. A counter
 * of applied results keeps a late loading mark from covering newer data. User actions run as
 * detached coroutines that reach dialogs, sheets and routes through replaceable hooks, and they
 * check that the view model is still alive before going on after most waits. Badge counts come
 * from the shared ticket state, not from the records held here.
 */
#include "pages/account/account_vm.h"

#include "common/panel/session_auth.h"
#include "foundation/async.h"
#include "foundation/clock.h"
#include "foundation/errors.h"
#include "l10n/l10n.h"
#include "pages/account/account_routes.h"
#include "pages/store/content_services.h"
#include "pages/store/store_routes.h"
#include "pagekit/panelkit/error_funnel.h"
#include "pagekit/panelkit/page_openers.h"
#include "pagekit/panelkit/panel_formats.h"
#include "widgets/dialogs.h"

namespace {

constexpr double kAccountSheetWidth = 450;
constexpr double kToolsSheetWidth = 350;

QUrl accountQml(const char *file) { return QUrl(QStringLiteral("qrc:/qt/qml/Dravik/Account/") + QLatin1String(file)); }

// A forced refresh that left the user or the subscription record missing.
class MissingRecords : public MessageException {
public:
    using MessageException::MessageException;
};

// What the error view tells of a failed load, put into words when shown: a
// timeout, a refused connection and a missing record in the app's words; any
// other failure by its own text (the server's words stay as they are).
StatusText loadFailureText(const std::exception_ptr &failure)
{
    // Rethrowing is the way to sort a stored exception by type. An HttpError of another kind
    // matches its handler but returns nothing, so it leaves the try block and gets its own text
    // below, as does whatever lands in the last handler.
    try {
        std::rethrow_exception(failure);
    } catch (const MissingRecords &) {
        return StatusText(&AppLocalizations::checkError);
    } catch (const TimeoutException &) {
        return StatusText(&AppLocalizations::networkConnectionTimeout);
    } catch (const HttpError &e) {
        if (e.kind() == HttpError::Kind::connectionError)
            return StatusText(&AppLocalizations::networkConnectionFailed);
    } catch (...) {
    }
    const QString text = exceptionText(failure);
    // The text is captured by value because the exception may be gone by the time the words are
    // asked for.
    return StatusText([text](const AppLocalizations &) { return formatAccountErrorMessage(text); });
}

QCoro::Task<bool> askLogoutConfirmation()
{
    const auto &l = appLocalizations();
    MessageOptions options;
    options.title = l.logout();
    options.confirmText = l.confirmLogout();
    options.cancelable = true;
    // A dialog closed without an answer gives an empty optional, which counts as "no", so
    // dismissing it never logs out.
    const std::optional<bool> answer = co_await Dialogs::showMessage(l.logoutConfirm(), options);
    co_return answer.value_or(false);
}

// One slot shared by the whole process, so showLoading and closeLoading can meet without the view
// model holding the entry. The QPointer turns null if the entry is deleted elsewhere, which keeps
// closeLoading from touching a dead object.
QPointer<OverlayEntry> &accountLoadingDialog()
{
    static QPointer<OverlayEntry> entry;
    return entry;
}

AccountHooks makeAccountDefaults()
{
    AccountHooks h;
    h.toLoginRoute = []() {
        SessionShell *shell = SessionAuth::shell();
        return shell && shell->navigateToLoginRoute();
    };
    h.confirmLogout = []() { return askLogoutConfirmation(); };
    h.openTopUp = [](QObject *context) { return AccountRoutes::openTopUp(context); };
    h.openPlanDetail = [](QObject *context, PlanDetail plan) {
        fireAndForget(StoreRoutes::openPlanDetail(context, std::move(plan), DefaultOptionHints()), QStringLiteral("account plan detail"));
    };
    // The default ignores the plan id: it opens the page registered as "reset_traffic", and falls
    // back to the pending page in a sheet when no opener takes the name.
    h.openResetPurchase = [](QObject *context, qint64) {
        if (!PageOpeners::open(QStringLiteral("reset_traffic"), context))
            fireAndForget(showExtend(context, QmlView(accountPendingPageUrl()), ExtendProps(kAccountSheetWidth)),
                          QStringLiteral("account pending page"));
    };
    h.showLoading = [](QObject *context) {
        if (OverlayHost *host = OverlayHost::nearest(context))
            accountLoadingDialog() = host->openDialog(QVariant(accountQml("PlanInfoLoadingDialog.qml")), {}, false);
    };
    // Clearing the slot after closing makes a second call do nothing.
    h.closeLoading = []() {
        if (OverlayEntry *entry = accountLoadingDialog())
            entry->close(QVariant());
        accountLoadingDialog() = nullptr;
    };
    h.openSheet = [](QObject *context, QUrl page, double maxWidth) {
        fireAndForget(showExtend(context, QmlView(std::move(page)), ExtendProps(maxWidth)), QStringLiteral("account sheet"));
    };
    return h;
}

} // namespace

// Built on first use and returned by reference. Each AccountVM copies the hooks when it is made,
// so a change to the defaults reaches only view models made afterwards.
AccountHooks &AccountHooks::defaults()
{
    static AccountHooks hooks = makeAccountDefaults();
    return hooks;
}

QUrl accountPendingPageUrl() { return QUrl(QStringLiteral("qrc:/qt/qml/Dravik/Login/PendingRoutePage.qml")); }

// Watches only what the page reads without owning: the badge counts, the remote configuration and
// the currency symbol. The user and subscription cells are left to start(), so making the object
// starts no load.
AccountVM::AccountVM(PanelApi *api, QObject *parent, AccountHooks hooks) : PanelViewModel(api, parent), m_hooks(std::move(hooks))
{
    auto &unread = TicketUnreadState::instance();
    auto badges = [this](const auto &) {
        if (mounted())
            emit badgesChanged();
    };
    cells::watchWhileAlive(this, unread.hasUnread, badges);
    cells::watchWhileAlive(this, unread.openTicketCount, badges);
    cells::watchWhileAlive(this, unread.pendingOrderCount, badges);
    // The constructor's parameter hides the method of the same name, hence the call through this.
    if (auto *panel = this->api()) {
        cells::watchWhileAlive(this, panel->remoteConfigRevision(), [this](quint64) { changed(); });
        cells::watchWhileAlive(this, panel->currencySymbol(), [this](const QString &) { changed(); });
    }
}

// The common announcement after a state change. The entries signal goes out only when the key list
// differs from the last one announced; m_entryKeys begins empty, so the first call with any
// entries sends it. Sending it every time would make QML rebuild the rows on each refresh.
void AccountVM::changed()
{
    if (!mounted())
        return;
    emit stateChanged();
    const QStringList keys = entries();
    if (keys != m_entryKeys) {
        m_entryKeys = keys;
        emit entriesChanged();
    }
}

// The order of the tests is the rule: loading hides an error, and an error hides missing records.
// A failed load stores its error only when no user record is held, so a held user without a
// subscription ends as NoMessage, not Error.
int AccountVM::view() const
{
    if (m_isLoading)
        return Loading;
    if (m_errorMessage)
        return Error;
    if (!m_userInfo || !m_subscribeInfo)
        return NoMessage;
    return Content;
}

QString AccountVM::emailText() const
{
    const QString email = m_userInfo ? m_userInfo->email : QString();
    return m_showFullEmail ? email : maskEmail(email);
}

// The values are computed afresh on each call with the current clock, so the days left follow the
// time of reading. None is returned until both records are held; without a panel the store counts
// as offered.
std::optional<UserCardValues> AccountVM::cardValues() const
{
    if (!m_userInfo || !m_subscribeInfo)
        return std::nullopt;
    const bool store = api() ? api()->canShowStore() : true;
    return userCardValues(*m_userInfo, *m_subscribeInfo, Clock::instance().nowMs(), store);
}

// Gives QML an empty map until both records are held. The enums travel as words, and an action of
// none becomes the empty string.
QVariantMap AccountVM::card() const
{
    const auto v = cardValues();
    if (!v)
        return {};
    const char *level = v->level == UserCardValues::Level::error ? "error" : v->level == UserCardValues::Level::orange ? "orange" : "primary";
    const char *action = v->action == UserCardValues::Action::buy ? "buy" : v->action == UserCardValues::Action::renew ? "renew" : "";
    return {
        {QStringLiteral("avatarLetter"), v->avatarLetter},
        {QStringLiteral("planName"), v->planName},
        {QStringLiteral("expiryText"), v->expiryText},
        {QStringLiteral("renewalDue"), v->renewalDue},
        {QStringLiteral("trafficText"), v->trafficText},
        {QStringLiteral("usageRatio"), v->usageRatio},
        {QStringLiteral("percentText"), v->percentText},
        {QStringLiteral("level"), QString::fromLatin1(level)},
        {QStringLiteral("showDevices"), v->showDevices},
        {QStringLiteral("devicesText"), v->devicesText},
        {QStringLiteral("showResetRow"), v->showResetRow},
        {QStringLiteral("resetRowText"), v->resetRowText},
        {QStringLiteral("action"), QString::fromLatin1(action)},
        {QStringLiteral("renewText"), v->renewText},
        {QStringLiteral("showReset"), v->showReset},
    };
}

QString AccountVM::formatPrice(qint64 cents) const
{
    return formatMoney(cents, shownCurrencySymbol(api()));
}

// The amount reads as zero while no user record is held.
QString AccountVM::balanceText() const { return formatPrice(m_userInfo ? m_userInfo->balance : 0); }

QString AccountVM::commissionText() const
{
    // A space between the label and the amount ("Commission balance $1.00"):
    // run together they read as one word in every language but Chinese.
    return appLocalizations().commissionBalance() + QLatin1Char(' ') + formatPrice(m_userInfo ? m_userInfo->commissionBalance : 0);
}

void AccountVM::setMobile(bool mobile)
{
    if (m_mobile == mobile)
        return;
    m_mobile = mobile;
    changed();
}

QStringList AccountVM::entries() const
{
    // The local keeps the configuration alive while supportEntryKeys works on the bare pointer; a
    // null pointer tells it that no configuration is held.
    const auto config = api() ? api()->remoteConfig() : nullptr;
    return supportEntryKeys(config.get(), m_mobile, api() && api()->isSecondDialect());
}

QVariantList AccountVM::entryRows() const
{
    const auto &l = appLocalizations();
    QVariantList rows;
    int previousGroup = -1;
    for (const QString &key : entries()) {
        QString label;
        QString icon;
        if (key == QLatin1String("orders")) {
            label = l.orders();
            icon = QStringLiteral("receipt");
        } else if (key == QLatin1String("traffic_detail")) {
            label = l.trafficDetail();
            icon = QStringLiteral("data_usage");
        } else if (key == QLatin1String("tickets")) {
            label = l.myTickets();
            icon = QStringLiteral("help");
        } else if (key == QLatin1String("customer_service")) {
            label = l.onlineCustomerService();
            icon = QStringLiteral("headset");
        } else if (key == QLatin1String("website")) {
            label = l.officialWebsite();
            icon = QStringLiteral("public");
        } else if (key == QLatin1String("group")) {
            label = l.joinGroup();
            icon = QStringLiteral("forum");
        } else if (key == QLatin1String("invite")) {
            label = l.inviteCodeManagement();
            icon = QStringLiteral("people");
        } else if (key == QLatin1String("knowledge")) {
            label = l.knowledgeCenter();
            icon = QStringLiteral("book");
        } else if (key == QLatin1String("gift_card")) {
            label = l.redeemGiftCard();
            icon = QStringLiteral("redeem");
        } else if (key == QLatin1String("change_password")) {
            label = l.changePassword();
            icon = QStringLiteral("lock");
        } else if (key == QLatin1String("tools")) {
            // "tools" then "settings" as one label; languages that write
            // their words apart get a space between the two.
            const QString shown = AppLocalizations::shownLanguageName().value_or(QStringLiteral("en"));
            const bool runTogether = shown.startsWith(QLatin1String("zh")) || shown == QLatin1String("ja");
            label = l.tools() + (runTogether ? QString() : QStringLiteral(" ")) + l.settings();
            icon = QStringLiteral("settings");
        }
        // With entries in groups 0, 0, 1 the first row gets neither line, since previousGroup is
        // still -1. The second gets the inset divider because its group repeats, and the third
        // gets groupStart because its group changed. A row therefore never has both.
        const int group = supportEntryGroup(key);
        rows.append(QVariantMap{{QStringLiteral("key"), key},
                                {QStringLiteral("label"), label},
                                {QStringLiteral("icon"), QStringLiteral("qrc:/qt/qml/Dravik/Account/icons/") + icon + QStringLiteral(".svg")},
                                {QStringLiteral("groupStart"), previousGroup >= 0 && group != previousGroup},
                                {QStringLiteral("divider"), previousGroup == group}});
        previousGroup = group;
    }
    return rows;
}

QString AccountVM::ordersPill() const { return countPillText(TicketUnreadState::instance().pendingOrderCount->value()); }
QString AccountVM::ticketsPill() const { return countPillText(TicketUnreadState::instance().openTicketCount->value()); }
bool AccountVM::ticketsDot() const
{
    auto &unread = TicketUnreadState::instance();
    return showUnreadDot(unread.openTicketCount->value(), unread.hasUnread->value());
}

QVariantMap AccountVM::entryBadges() const
{
    // The three cells are read once before the loop, so all badges in one map come from the same
    // counts.
    auto &unread = TicketUnreadState::instance();
    const int orders = unread.pendingOrderCount->value();
    const int tickets = unread.openTicketCount->value();
    const bool hasUnread = unread.hasUnread->value();
    QVariantMap badges;
    for (const QString &key : entries()) {
        const SupportEntryBadge badge = supportEntryBadge(key, orders, tickets, hasUnread);
        badges.insert(key, QVariantMap{{QStringLiteral("pill"), badge.pill}, {QStringLiteral("dot"), badge.dot}});
    }
    return badges;
}

// Passes the held subscription on to the panel's status. Call it after m_subscribeInfo is
// replaced, or the older record is sent. Exceptions stop here because it also runs inside the
// state changes of fetchData, where one getting out could make a good load count as failed.
void AccountVM::updateSubscriptionStatus()
{
    if (!m_subscribeInfo || !mounted() || !api())
        return;
    try {
        api()->syncSubscriptionStatus(*m_subscribeInfo);
    } catch (...) {
        // The status cell keeps its value.
    }
}

// ---- loads ----

void AccountVM::start()
{
    // A second call must not attach the listeners again, or each record would be applied twice.
    if (m_started)
        return;
    m_started = true;
    if (auto *panel = api()) {
        // An emptied cell is ignored, so the page keeps the last record it had. Either listener
        // alone ends the loading state and clears the error; view() then answers NoMessage until
        // the other record is held too.
        cells::watchWhileAlive(this, panel->userInfo(), [this](const std::optional<UserInfo> &info) {
            if (!info || !mounted())
                return;
            // Counting the record here makes a loading mark still waiting in fetchData drop
            // itself.
            ++m_applied;
            m_userInfo = info;
            m_isLoading = false;
            m_errorMessage.reset();
            changed();
        });
        cells::watchWhileAlive(this, panel->subscribeInfo(), [this](const std::optional<SubscribeInfo> &info) {
            if (!info || !mounted())
                return;
            ++m_applied;
            m_subscribeInfo = info;
            m_isLoading = false;
            m_errorMessage.reset();
            changed();
            // Runs last because it reads the m_subscribeInfo set above.
            updateSubscriptionStatus();
        });
    }
    // Started after the listeners are attached, so records stored in the cells during this load
    // reach them as well.
    fireAndForget(loadDataIfNeeded(), QStringLiteral("account first load"));
}

// When the panel already holds both records they are shown at once and refreshed silently behind
// the page. If either is missing, a visible load runs instead and is awaited.
QCoro::Task<> AccountVM::loadDataIfNeeded()
{
    auto *panel = api();
    if (!panel || !mounted())
        co_return;
    const auto user = panel->userInfo()->value();
    const auto subscribe = panel->subscribeInfo()->value();
    if (!user || !subscribe) {
        co_await fetchData(false, false);
        co_return;
    }
    safeSetState(
        [this, user, subscribe]() {
            m_userInfo = user;
            m_subscribeInfo = subscribe;
            m_isLoading = false;
            m_errorMessage.reset();
        },
        true);
    // Not immediate, unlike the change above, so the cached records are in place before the status
    // is passed on.
    safeSetState([this]() { updateSubscriptionStatus(); }, false);
    fireAndForget(fetchData(false, true), QStringLiteral("account silent refresh"));
}

// A silent load shows neither the loading mark nor an error; immediate chooses whether state
// changes apply now or on the next frame. The first load is (false, false), the refresh behind
// cached records (false, true) and the user's refresh (true, false).
QCoro::Task<> AccountVM::fetchData(bool immediate, bool silent)
{
    auto alive = life();
    auto *panel = api();
    if (!alive || !panel)
        co_return;
    if (!silent) {
        // Deferred to the next frame, the loading mark must not undo a
        // result that arrived before that frame (a refresh that ends at once,
        // a record from a cell listener).
        const quint64 applied = m_applied;
        safeSetState(
            [this, applied]() {
                // If the count was 4 when the load began and is 5 now, a result came in between
                // and the page must not return to loading.
                if (m_applied != applied)
                    return;
                m_isLoading = true;
                m_errorMessage.reset();
            },
            immediate);
    }
    // The exception is carried out of the handler because C++ does not allow co_await inside a
    // catch block, and the sign-in check below has to wait.
    std::exception_ptr failure;
    try {
        co_await panel->refreshPanelDataSilently(!silent, !silent, false, silent);
        // The results are read from the panel's cells, not from the awaited call.
        const auto user = panel->userInfo()->value();
        const auto subscribe = panel->subscribeInfo()->value();
        // Only a visible load insists on both records; the throw lands in the handler below and
        // takes the same path as a network failure. A silent one goes on with what it has.
        if (!silent && (!user || !subscribe))
            throwError(MissingRecords(appLocalizations().checkError()));
        // Raised here and not inside the deferred change, so a loading mark queued earlier already
        // sees the new count when it runs.
        ++m_applied;
        safeSetState(
            [this, user, subscribe, silent]() {
                // A record missing after a silent refresh leaves the one on the page untouched.
                if (user)
                    m_userInfo = user;
                if (subscribe)
                    m_subscribeInfo = subscribe;
                if (!silent)
                    m_isLoading = false;
                updateSubscriptionStatus();
            },
            immediate);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !alive)
        co_return;
    auto toSignIn = sendLostSessionToSignIn(failure);
    const bool wentToSignIn = co_await std::move(toSignIn);
    // The sign-in check comes before this test, so a lost session found by a silent refresh still
    // leads to sign-in, while its other failures stay unseen.
    if (wentToSignIn || silent)
        co_return;
    const StatusText text = loadFailureText(failure);
    ++m_applied;
    safeSetState(
        [this, text]() {
            // With a user record held the failure text is dropped and the page goes back to what
            // it showed before.
            if (!m_userInfo)
                m_errorMessage = text;
            m_isLoading = false;
        },
        true);
}

void AccountVM::refresh() { fireAndForget(fetchData(true, false), QStringLiteral("account refresh")); }

void AccountVM::toggleEmail()
{
    m_showFullEmail = !m_showFullEmail;
    changed();
}

// ---- logout ----

QCoro::Task<> AccountVM::performLogout()
{
    auto *panel = api();
    if (!panel)
        co_return;
    // The order matters: session, badge counts and subscription profile are cleared before the
    // tray is updated and the login route opens, so neither works from the old account's state.
    co_await panel->clearLocalPanelSession();
    // The ticket state is shared by the process, so without this the counts of the old account
    // would stay for the next one.
    TicketUnreadState::instance().reset();
    co_await panel->clearSubscriptionProfile();
    if (AppCore *core = appSeams().appCore)
        core->updateTray();
    if (m_hooks.toLoginRoute)
        m_hooks.toLoginRoute();
}

QCoro::Task<> AccountVM::handleLogout()
{
    // Without a confirmation hook there is no logout at all, rather than one nobody confirmed.
    if (!m_hooks.confirmLogout || !mounted())
        co_return;
    const bool yes = co_await m_hooks.confirmLogout();
    if (!yes)
        co_return;
    co_await performLogout();
}

void AccountVM::logout() { fireAndForget(handleLogout(), QStringLiteral("account logout")); }

void AccountVM::handleAuthExpired()
{
    if (auto *panel = api())
        fireAndForget(panel->navigateToLoginAfterSessionExpired(), QStringLiteral("account sign-in"));
}

// ---- user card actions ----

QCoro::Task<> AccountVM::openBalanceRecharge(QObject *context)
{
    auto alive = life();
    if (!m_hooks.openTopUp || !alive)
        co_return;
    const bool paid = co_await m_hooks.openTopUp(context);
    if (!paid || !alive)
        co_return;
    auto *panel = api();
    if (!panel)
        co_return;
    // Nothing is fetched here: the page takes over whatever records the cells hold once the top-up
    // sheet has reported success. An empty cell leaves the present record in place.
    const auto user = panel->userInfo()->value();
    const auto subscribe = panel->subscribeInfo()->value();
    safeSetState(
        [this, user, subscribe]() {
            if (user)
                m_userInfo = user;
            if (subscribe)
                m_subscribeInfo = subscribe;
        },
        true);
    // Follows an immediate state change, so it passes on the record just taken over.
    updateSubscriptionStatus();
}

void AccountVM::openTopUp(QObject *context) { fireAndForget(openBalanceRecharge(context), QStringLiteral("account top-up")); }

void AccountVM::buyPlan()
{
    if (api() && api()->canShowStore())
        if (PanelNavigator *nav = appSeams().navigator)
            nav->toPage(PageLabel::plans);
}

// Fetches the plan behind a modal loading dialog, then ends in one of four ways: the detail page,
// the plans page with a message when the plan no longer exists, sign-in when the session is
// invalid, or an error message.
QCoro::Task<> AccountVM::navigateToPlanDetail(qint64 planId, QObject *context)
{
    auto alive = life();
    auto *panel = api();
    if (!alive || !panel)
        co_return;
    if (m_hooks.showLoading)
        m_hooks.showLoading(context);
    std::optional<PlanDetail> plan;
    std::exception_ptr failure;
    try {
        // The limit of 30000 ms is 30 seconds; running past it arrives as a TimeoutException and
        // gets its own wording below.
        plan = co_await withTimeout(panel->fetchPlanDetail(planId), kPlanDetailTimeoutMs, QStringLiteral("plan detail"));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    // Closed before the outcome is handled, so no page, message or sign-in comes up beneath the
    // modal dialog.
    if (m_hooks.closeLoading)
        m_hooks.closeLoading();
    const auto &l = appLocalizations();
    if (plan) {
        if (m_hooks.openPlanDetail)
            m_hooks.openPlanDetail(context, std::move(*plan));
        co_return;
    }
    if (PanelApi::isSubscriptionPlanNotExistError(failure)) {
        // The move to the plans page needs the store to be offered, but the message below shows
        // either way.
        if (panel->canShowStore())
            if (PanelNavigator *nav = appSeams().navigator)
                nav->toPage(PageLabel::plans);
        showMessage(l.planNotExistRedirectToPlans());
        co_return;
    }
    if (PanelApi::isSessionInvalidApiError(failure)) {
        co_await panel->navigateToLoginAfterSessionExpired();
        co_return;
    }
    QString text;
    try {
        std::rethrow_exception(failure);
    } catch (const TimeoutException &) {
        text = l.requestTimeout();
    } catch (...) {
        text = formatAccountErrorMessage(exceptionText(failure));
    }
    showMessage(l.gettingPlanInfoFailed() + QStringLiteral(": ") + text, MessageTone::error);
}

// The plan id comes from the subscription card, so nothing happens until both records are held.
// The store is checked again here, whatever the button showed.
void AccountVM::renew(QObject *context)
{
    const auto v = cardValues();
    if (!v || !api() || !api()->canShowStore())
        return;
    fireAndForget(navigateToPlanDetail(v->planId, context), QStringLiteral("account plan detail fetch"));
}

void AccountVM::resetTraffic(QObject *context)
{
    const auto v = cardValues();
    if (!v || !api() || !api()->canShowStore() || !m_hooks.openResetPurchase)
        return;
    m_hooks.openResetPurchase(context, v->planId);
}

// ---- help entries ----

void AccountVM::openNamed(const QString &name, QObject *context)
{
    // A page registered under the name wins; the pending page is only the fallback, so registering
    // an opener is enough to replace it.
    if (PageOpeners::open(name, context))
        return;
    if (m_hooks.openSheet)
        m_hooks.openSheet(context, accountPendingPageUrl(), kAccountSheetWidth);
}

// Keys without a branch do nothing. That includes "gift_card", whose box works inside its row and
// reports through giftCardRedeemed().
void AccountVM::openEntry(const QString &key, QObject *context)
{
    if (!mounted())
        return;
    if (key == QLatin1String("orders")) {
        openNamed(QStringLiteral("orders"), context);
    } else if (key == QLatin1String("traffic_detail")) {
        openNamed(QStringLiteral("traffic_detail"), context);
    } else if (key == QLatin1String("tickets")) {
        TicketUnreadState::instance().clearGlobal();
        openNamed(QStringLiteral("tickets"), context);
    } else if (key == QLatin1String("customer_service")) {
        // Does not use openNamed because the fallback depends on the configuration: an empty crisp
        // value gives an explaining message, a filled one the pending page.
        if (PageOpeners::open(QStringLiteral("customer_service"), context))
            return;
        const auto config = api() ? api()->remoteConfig() : nullptr;
        if (!config || config->crisp.isEmpty())
            showMessage(appLocalizations().onlineCustomerServiceDesc());
        else if (m_hooks.openSheet)
            m_hooks.openSheet(context, accountPendingPageUrl(), kAccountSheetWidth);
    } else if (key == QLatin1String("website")) {
        fireAndForget(launchUrl(QStringLiteral("website")), QStringLiteral("account website"));
    } else if (key == QLatin1String("group")) {
        fireAndForget(launchUrl(QStringLiteral("group")), QStringLiteral("account group"));
    } else if (key == QLatin1String("invite")) {
        openNamed(QStringLiteral("invite_code"), context);
    } else if (key == QLatin1String("knowledge")) {
        openNamed(QStringLiteral("knowledge"), context);
    } else if (key == QLatin1String("change_password")) {
        if (m_hooks.openSheet)
            m_hooks.openSheet(context, QUrl(QStringLiteral("qrc:/qt/qml/Dravik/Login/ChangePasswordPage.qml")), kAccountSheetWidth);
    } else if (key == QLatin1String("tools")) {
        if (m_hooks.openSheet)
            m_hooks.openSheet(context, QUrl(QStringLiteral("qrc:/qt/qml/Dravik/Tools/ToolsView.qml")), kToolsSheetWidth);
    }
}

// Every kind other than "website" is taken as the group. The steps collect at most one failure
// text, so a single message at the end covers a missing configuration, an empty address and an
// address that may not be opened.
QCoro::Task<> AccountVM::launchUrl(QString kind)
{
    const auto &l = appLocalizations();
    const auto config = api() ? api()->remoteConfig() : nullptr;
    QString failure;
    QString address;
    if (!config) {
        failure = l.cannotGetConfigError();
    } else if (kind == QLatin1String("website")) {
        address = config->hostSource;
        if (address.isEmpty())
            failure = l.cannotGetOfficialWebsiteUrl();
    } else {
        address = config->customer;
        if (address.isEmpty())
            failure = l.cannotGetGroupUrl();
    }
    if (failure.isEmpty()) {
        // Remote text opens only as a web address, never as a file or an application.
        if (!isOpenableWebAddress(address))
            failure = l.unableToOpenLink();
        else if (UrlOpener *opener = appSeams().urlOpener)
            opener->open(QUrl(address.trimmed()));
    }
    if (!failure.isEmpty())
        showMessage(failure);
    // The body awaits nothing, so this statement is what makes it a coroutine and lets it return a
    // task.
    co_return;
}

// Sets no record itself: whatever the panel then stores in its cells reaches the page through the
// listeners of start().
void AccountVM::giftCardRedeemed()
{
    if (auto *panel = api())
        panel->notifyPaymentSuccess();
}
