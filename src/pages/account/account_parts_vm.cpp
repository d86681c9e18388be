/*
 * Drives four parts of the account pages: gift card redemption, balance top-up, the list of links
 * with its banners, and the refresh state of a sheet. The work is done in coroutines that take a
 * life token before they first suspend and test it after waiting, because the page may close
 * meanwhile and its members must not be touched then. Plain methods start these coroutines through
 * fireAndForget(). State is written first and announced by a signal afterwards, so the row and
 * text methods already give the new values when they are read again.
 */
#include "pages/account/account_parts_vm.h"

#include "common/panel/payment_handling_fee.h"
#include "foundation/async.h"
#include "foundation/clock.h"
#include "foundation/errors.h"
#include "l10n/l10n.h"
#include "pages/account/account_rules.h"
#include "pages/carousel/carousel_model.h"
#include "pages/store/payment_method_icon.h"
#include "pages/store/payment_checkout_runner.h"
#include "pagekit/panelkit/error_funnel.h"
#include "pagekit/panelkit/panel_formats.h"

#include <QUrl>

// ---- gift card ----

void GiftCardRedeemVM::setExpanded(bool expanded)
{
    if (m_expanded == expanded)
        return;
    m_expanded = expanded;
    // The new value is kept in any case; only the signal depends on the view model being mounted.
    if (mounted())
        emit stateChanged();
}

void GiftCardRedeemVM::setCode(const QString &code)
{
    if (m_code == code)
        return;
    m_code = code;
    emit codeChanged();
}

QCoro::Task<> GiftCardRedeemVM::redeemGiftCard()
{
    auto alive = life();
    auto *panel = api();
    if (!alive || !panel || m_redeeming)
        co_return;
    const QString code = m_code.trimmed();
    if (code.isEmpty()) {
        showMessage(appLocalizations().pleaseInputGiftCardCode());
        co_return;
    }
    // Set before the first wait, so a second call during the request returns at the check above.
    m_redeeming = true;
    emit stateChanged();
    const auto config = panel->remoteConfig();
    const qint64 exchange = config ? config->exchange : 0;
    std::exception_ptr failure;
    bool accepted = false;
    try {
        // Only the value 2 selects the Xboard call; with no remote configuration the 0 from above
        // takes the other one.
        if (exchange == 2)
            accepted = co_await panel->redeemXboardGiftCard(code);
        else
            accepted = co_await panel->redeemGiftCard(code);
    } catch (...) {
        // Kept until the life test below has passed, so a page that closed meanwhile shows no
        // message.
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    if (failure) {
        showMessage(exceptionText(failure));
    } else if (accepted) {
        showMessage(appLocalizations().redeemGiftCardSuccess());
        // Only success empties the field; after a refusal or an error the code stays for another
        // try.
        setCode(QString());
        emit redeemSucceeded();
    } else {
        showMessage(appLocalizations().redeemGiftCardFailed());
    }
    m_redeeming = false;
    emit stateChanged();
}

void GiftCardRedeemVM::redeem() { fireAndForget(redeemGiftCard(), QStringLiteral("gift card redemption")); }

// ---- balance top-up ----

TopUpVM::TopUpVM(PanelApi *api, QObject *parent, CheckoutRun checkout) : PanelViewModel(api, parent), m_checkout(std::move(checkout))
{
    // The constructor's parameter hides the method of the same name, hence this->. Formatted
    // prices contain the symbol, so a new symbol has to announce the amounts as well.
    if (auto *panel = this->api())
        cells::watchWhileAlive(this, panel->currencySymbol(), [this](const QString &) {
            changed();
            if (mounted())
                emit amountChanged();
        });
}

QString TopUpVM::symbol() const
{
    return shownCurrencySymbol(api());
}

QString TopUpVM::formatPrice(qint64 cents) const { return formatMoney(cents, symbol()); }

void TopUpVM::setAmountText(const QString &text)
{
    const QString kept = filterAmountText(text);
    m_amountText = kept;
    // The cents come from the filtered text, so the sum being calculated matches what the input
    // shows.
    m_amountCents = parseAmountCents(kept);
    // Also when the text stays: the input shows the filtered text again.
    emit amountChanged();
}

QVariantList TopUpVM::methodRows() const
{
    QVariantList rows;
    const auto selected = selectedMethodId();
    for (const auto &m : m_methods) {
        const QString fee = paymentMethodHasHandlingFee(m)
                                ? formatPaymentHandlingFeeLabel(m, [this](qint64 c) { return formatPrice(c); })
                                : QString();
        const auto icon = api() ? paymentMethodIconUrl(m, *api()) : std::optional<QString>();
        rows.append(QVariantMap{{QStringLiteral("id"), m.id},
                                {QStringLiteral("name"), m.name},
                                {QStringLiteral("selected"), selected && *selected == m.id},
                                {QStringLiteral("feeLabel"), fee},
                                {QStringLiteral("iconUrl"), icon.value_or(QString())}});
    }
    return rows;
}

std::optional<qint64> TopUpVM::selectedMethodId() const
{
    if (!m_selected)
        return std::nullopt;
    return m_selected->id;
}

QString TopUpVM::minAmountText() const { return appLocalizations().rechargeMinAmount(formatPrice(kMinTopUpCents)); }

// The summary is not cached: this method and those below work it out anew from the amount, the
// method and the dialect. A change to the amount or the method therefore has to be followed by
// amountChanged().
bool TopUpVM::summaryShown() const { return topUpSummary(m_amountCents, m_selected, api() && api()->isSecondDialect()).valid; }

QString TopUpVM::amountValueText() const
{
    const auto s = topUpSummary(m_amountCents, m_selected, api() && api()->isSecondDialect());
    return s.valid ? formatPrice(s.amount) : QString();
}

bool TopUpVM::feeShown() const
{
    const auto s = topUpSummary(m_amountCents, m_selected, api() && api()->isSecondDialect());
    // A fee alone is not enough, because the row of the total to pay appears together with it.
    return s.fee > 0 && s.pay.has_value();
}

QVariantList TopUpVM::summaryRows() const
{
    if (!summaryShown())
        return {};
    const auto &l = appLocalizations();
    const auto row = [](const QString &label, const QString &value, int tier) {
        return QVariantMap{{QStringLiteral("label"), label}, {QStringLiteral("value"), value}, {QStringLiteral("tier"), tier}};
    };
    QVariantList rows{row(l.rechargeAmount(), amountValueText(), 0)};
    // Without a fee there is one row of tier 0; with one, the fee (tier 1) and the total (tier 2)
    // follow it.
    if (feeShown())
        rows << row(l.handlingAmount(), feeText(), 1) << row(l.amountToPay(), payText(), 2);
    return rows;
}

QString TopUpVM::feeText() const { return formatPrice(topUpSummary(m_amountCents, m_selected, api() && api()->isSecondDialect()).fee); }

QString TopUpVM::payText() const
{
    const auto s = topUpSummary(m_amountCents, m_selected, api() && api()->isSecondDialect());
    return s.pay ? formatPrice(*s.pay) : QString();
}

QString TopUpVM::buttonText() const
{
    const auto s = topUpSummary(m_amountCents, m_selected, api() && api()->isSecondDialect());
    const QString label = appLocalizations().rechargeNow();
    if (!s.valid)
        return label;
    // When the summary has no total to pay, the button shows the plain amount.
    return label + QLatin1Char(' ') + formatPrice(s.pay.value_or(s.amount));
}

bool TopUpVM::canSubmit() const { return !m_submitting && topUpSummary(m_amountCents, m_selected, api() && api()->isSecondDialect()).valid; }

QCoro::Task<> TopUpVM::load()
{
    auto alive = life();
    auto loading = PanelViewModel::load(m_loading, m_errorMessage, [this, alive](PanelApi &panel) -> QCoro::Task<> {
        // Both requests run at once.
        const auto held = panel.userInfo()->value();
        auto methodsTask = panel.fetchPaymentMethods();
        // User data the panel already holds saves the request; only the payment methods are then
        // fetched.
        std::optional<UserInfo> user = held;
        std::exception_ptr userFailure;
        if (!user) {
            try {
                user = (co_await panel.fetchUserInfo()).data;
            } catch (...) {
                // Held back so that the methods request, already running, is still awaited. If
                // both requests fail, the methods' exception is the one that leaves this function.
                userFailure = std::current_exception();
            }
        }
        QList<PaymentMethod> methods = co_await std::move(methodsTask);
        if (userFailure)
            std::rethrow_exception(userFailure);
        if (!alive)
            co_return;
        // The user is present here: it was either held or fetched, and a failed fetch has been
        // rethrown above.
        m_balanceCents = user->balance;
        panel.updateUserInfo(*user);
        m_methods = rechargeEligiblePaymentMethods(methods);
        // A reload also drops the chosen method, so one has to be selected again before submit()
        // goes on.
        m_selected.reset();
        m_loading = false;
        changed();
        emit amountChanged();
    });
    const std::exception_ptr failure = (co_await std::move(loading)).failure;
    if (!failure || !alive)
        co_return;
    // A lost session leads to the sign-in page instead of an error text. This waits, so the life
    // token is tested once more afterwards.
    auto toSignIn = sendLostSessionToSignIn(failure);
    const bool wentToSignIn = co_await std::move(toSignIn);
    if (wentToSignIn || !alive)
        co_return;
    m_errorMessage = userErrorText(failure);
    m_loading = false;
    changed();
}

QCoro::Task<> TopUpVM::submit(QObject *context)
{
    auto alive = life();
    auto *panel = api();
    if (!alive || !panel || m_submitting)
        co_return;
    const auto &l = appLocalizations();
    // The amount is checked here as well, since submitFrom() can be called whatever canSubmit()
    // says.
    const auto cents = parseAmountCents(m_amountText);
    if (!cents || *cents < kMinTopUpCents) {
        showMessage(l.rechargeMinAmount(formatPrice(kMinTopUpCents)));
        co_return;
    }
    if (!m_selected) {
        // An empty list and a missing choice get different messages, because the user can only
        // mend the second.
        showMessage(m_methods.isEmpty() ? l.noPaymentMethod() : l.selectPaymentMethod());
        co_return;
    }
    // Copied, so that the order and its checkout use the same method even if the selection changes
    // in between.
    const qint64 methodId = m_selected->id;
    m_submitting = true;
    changed();
    emit amountChanged();
    std::exception_ptr failure;
    bool paid = false;
    bool ran = false;
    try {
        QString tradeNo;
        std::optional<Json> instructions;
        // The second dialect returns checkout instructions together with the order number; the
        // other gives the number alone, and the instructions stay empty.
        if (panel->isSecondDialect()) {
            PpanelOrderCreation created = co_await panel->createPpanelBalanceRechargeOrder(*cents, methodId);
            tradeNo = created.orderNo;
            instructions = created.checkout;
        } else {
            tradeNo = co_await panel->createBalanceRechargeOrder(*cents, methodId);
        }
        // If the page closed while the order was being made, no checkout is started and nothing is
        // reported as paid.
        if (!alive)
            co_return;
        if (m_checkout)
            paid = co_await m_checkout(context, tradeNo, methodId, instructions);
        else
            paid = co_await PaymentCheckoutRunner::run(context, tradeNo, methodId, std::move(instructions), panel);
        ran = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (ran && paid) {
        // A paid top-up reaches the rest of the application even when the
        // page closed meanwhile; only the page's own message and close are skipped.
        panel->notifyPaymentSuccess();
        fireAndForget(panel->refreshUserInfo(), QStringLiteral("top-up user refresh"));
    }
    if (!alive)
        co_return;
    // Released before the failure is reported, because that report is awaited and would otherwise
    // keep the form locked.
    m_submitting = false;
    changed();
    emit amountChanged();
    if (failure) {
        co_await reportFailure(failure);
        co_return;
    }
    // A checkout that ended unpaid without an error shows no message here and leaves the page open
    // for another try.
    if (paid) {
        showMessage(l.paymentSuccess());
        emit closeWithResult(true);
    }
}

void TopUpVM::start()
{
    // Repeated starts are ignored; retry() is the way to load again.
    if (m_started)
        return;
    m_started = true;
    fireAndForget(load(), QStringLiteral("top-up load"));
}

void TopUpVM::retry() { fireAndForget(load(), QStringLiteral("top-up load")); }

void TopUpVM::selectMethod(qint64 id)
{
    for (const auto &m : m_methods)
        if (m.id == id) {
            // The whole record is copied, so the summary can use it directly. An id that is not in
            // the list leaves the selection as it was.
            m_selected = m;
            changed();
            emit amountChanged();
            return;
        }
}

void TopUpVM::submitFrom(QObject *context) { fireAndForget(submit(context), QStringLiteral("top-up submit")); }

// ---- more links ----

int MoreVM::tilesPerRow(double width) const { return moreTilesPerRow(width); }

void MoreVM::log(const QString &line)
{
    if (AppCore *core = appSeams().appCore)
        core->log(line);
}

int MoreVM::view() const
{
    // The order decides: either of the two loads hides everything else, and an error outranks
    // banners that have already arrived.
    if (m_loading || m_bannersLoading)
        return Loading;
    if (m_errorText)
        return Error;
    if (!m_banners.isEmpty() || (m_groups && !m_groups->groups.isEmpty()))
        return Content;
    return Empty;
}

QVariantList MoreVM::bannerRows() const
{
    QVariantList rows;
    for (const auto &b : m_banners)
        rows.append(QVariantMap{{QStringLiteral("Carouselimages"), b.carouselImages}, {QStringLiteral("Carouseladdress"), b.carouselAddress}});
    return rows;
}

QVariantList MoreVM::groupRows() const
{
    QVariantList rows;
    if (!m_groups)
        return rows;
    for (const auto &g : m_groups->groups) {
        const auto shown = moreShownLinks(g);
        // A group with no link to show is left out altogether, and the count covers only the links
        // shown.
        if (shown.isEmpty())
            continue;
        QVariantList links;
        for (const auto &link : shown)
            links.append(QVariantMap{{QStringLiteral("text"), link.text},
                                     {QStringLiteral("icon"), link.icon},
                                     {QStringLiteral("link"), link.link}});
        rows.append(QVariantMap{{QStringLiteral("name"), g.name}, {QStringLiteral("count"), int(shown.size())}, {QStringLiteral("links"), links}});
    }
    return rows;
}

// The hint belongs to the case where banners fill the page but there is no link group.
bool MoreVM::showHint() const { return !m_banners.isEmpty() && (!m_groups || m_groups->groups.isEmpty()); }

QCoro::Task<> MoreVM::loadMoreConfig()
{
    auto alive = life();
    auto *panel = api();
    if (!alive || !panel)
        co_return;
    m_loading = true;
    m_errorText.reset();
    changed();
    const auto config = panel->remoteConfig();
    // A configuration without an address for the links is no error: old groups are dropped, and
    // view() gives Content if there are banners, else Empty.
    if (!config || config->more.isEmpty()) {
        m_loading = false;
        m_groups.reset();
        changed();
        co_return;
    }
    std::exception_ptr failure;
    try {
        std::optional<MoreLinkConfig> result = co_await panel->fetchMoreLinkConfig(config->more);
        if (!alive)
            co_return;
        // An empty answer becomes an exception so that it takes the same path to the error view as
        // a failed request.
        if (!result)
            throwError(MessageException(appLocalizations().cannotGetConfigError()));
        m_groups = std::move(result);
        m_loading = false;
        changed();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !alive)
        co_return;
    // The error view keeps the kind of failure and words it when shown.
    try {
        std::rethrow_exception(failure);
    } catch (const HttpError &e) {
        switch (e.kind()) {
        case HttpError::Kind::connectionTimeout:
            m_errorText = StatusText(&AppLocalizations::networkConnectionTimeout);
            break;
        case HttpError::Kind::receiveTimeout:
            m_errorText = StatusText(&AppLocalizations::serverResponseTimeout);
            break;
        case HttpError::Kind::connectionError:
            m_errorText = StatusText(&AppLocalizations::networkConnectionFailed);
            break;
        // The remaining kinds share one general text; the log line below still names the exact
        // kind.
        default:
            m_errorText = StatusText(&AppLocalizations::networkRequestFailed);
            break;
        }
        m_loading = false;
        changed();
        log(QStringLiteral("加载更多链接配置失败: ") + HttpError::kindWireName(e.kind()) + QStringLiteral(" - ") + e.message());
    } catch (...) {
        m_errorText = StatusText(&AppLocalizations::cannotGetConfigError);
        m_loading = false;
        changed();
        log(QStringLiteral("加载更多链接配置异常: ") + exceptionText(failure));
    }
}

void MoreVM::loadCarouselData()
{
    if (!mounted())
        return;
    const auto config = api() ? api()->remoteConfig() : nullptr;
    // Without a configuration the list becomes empty, but the loading flag still falls, so view()
    // does not stay at Loading on account of the banners.
    m_banners = config ? CarouselModel::shownBanners(*config) : QList<Carousel>();
    m_bannersLoading = false;
    changed();
}

QCoro::Task<> MoreVM::refreshWithDebounce()
{
    auto alive = life();
    const qint64 now = Clock::instance().monotonicMs();
    // A refused refresh returns before the time is stored, so repeated taps do not lengthen the
    // wait. The clock is monotonic, which keeps changes of the system time out of the difference.
    if (m_lastRefreshMs && now - *m_lastRefreshMs < kRefreshGuardMs) {
        showMessage(appLocalizations().refreshTooFrequent(), MessageTone::plain, kRefreshMessageMs);
        log(QStringLiteral("刷新操作被防抖限制，距离上次刷新仅 ") + QString::number(now - *m_lastRefreshMs) + QStringLiteral("ms"));
        co_return;
    }
    m_lastRefreshMs = now;
    // The banners are read after this wait, whether the links loaded or failed, since
    // loadMoreConfig() keeps its failure in m_errorText.
    co_await loadMoreConfig();
    if (alive)
        loadCarouselData();
}

QCoro::Task<> MoreVM::pullToRefresh()
{
    auto alive = life();
    // Pulling neither checks nor sets the time of the last refresh, so the guard above does not
    // hold it back.
    co_await loadMoreConfig();
    if (alive)
        loadCarouselData();
}

void MoreVM::start()
{
    if (m_started)
        return;
    m_started = true;
    // Not awaited: the banners on the next line come from the configuration at hand and do not
    // wait for the links.
    fireAndForget(loadMoreConfig(), QStringLiteral("more links load"));
    loadCarouselData();
}

void MoreVM::refresh() { fireAndForget(refreshWithDebounce(), QStringLiteral("more links refresh")); }
void MoreVM::pull() { fireAndForget(pullToRefresh(), QStringLiteral("more links pull")); }

void MoreVM::openLink(const QString &address)
{
    // Remote text opens only as a web address, never as a file or an application.
    bool opened = false;
    if (isOpenableWebAddress(address))
        if (UrlOpener *opener = appSeams().urlOpener)
            opened = opener->open(QUrl(address.trimmed()));
    // A refused address, a missing opener and a failed opening all end here with the same message.
    if (!opened) {
        log(appLocalizations().unableToOpenLink() + QStringLiteral(": ") + address);
        showMessage(appLocalizations().unableToOpenLink());
    }
}

// ---- refreshable sheet ----

QCoro::Task<> RefreshableSheetState::run()
{
    if (m_refreshing)
        co_return;
    m_refreshing = true;
    emit refreshingChanged();
    // With no function to await, the state stays refreshing until done() is called, so whoever
    // handles the signal must call it.
    if (!m_refresh) {
        emit refreshRequested();
        co_return;
    }
    // A weak pointer does not keep the flag alive, so it can tell after the wait that the object
    // has gone.
    std::weak_ptr<bool> alive = m_alive;
    try {
        co_await m_refresh();
    } catch (...) {
        // The page reports its own failures.
    }
    if (alive.expired())
        co_return;
    done();
}

void RefreshableSheetState::refresh() { fireAndForget(run(), QStringLiteral("sheet refresh")); }

void RefreshableSheetState::done()
{
    // A second call has no effect, so the signal is sent once for each refresh that ends.
    if (!m_refreshing)
        return;
    m_refreshing = false;
    emit refreshingChanged();
}
