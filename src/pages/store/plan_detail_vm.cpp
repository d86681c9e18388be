/*
 * Runs the plan detail page's state: it loads order previews, keeps the chosen option in step with
 * fresh data and shapes the values the page draws. The option list is not stored but rebuilt by
 * options() on each call from the plan, the subscription and the previews that fit the applied
 * coupon. Changes arrive from the panel's watched cells, from finished loads and from taps;
 * syncSelectedOption() then reconciles the choice and changed() tells the view. Tasks hold a life
 * token and test it after waiting, because the page may be gone by then.
 */
#include "pages/store/plan_detail_vm.h"

#include "foundation/async.h"
#include "foundation/clock.h"
#include "pagekit/panelkit/error_funnel.h"
#include "l10n/l10n.h"
#include "models/runtime.h"
#include "pagekit/panelkit/panel_formats.h"

#include <QVariantMap>

PlanDetailVM::PlanDetailVM(PlanDetail plan, DefaultOptionHints hints, PanelApi *api, QObject *parent)
    : PanelViewModel(api, parent), m_plan(std::move(plan)), m_hints(std::move(hints))
{
    // The constructor's parameter hides the member function of the same name, hence the explicit
    // this.
    if (auto *panel = this->api()) {
        cells::watchWhileAlive(this, panel->currencySymbol(), [this] { changed(); });
        cells::watchWhileAlive(this, panel->remoteConfigRevision(), [this] { changed(); });
        // A new subscription can add or remove the reset offer, so the choice is reconciled before
        // the redraw. An update that arrives while the page is not mounted leaves the choice
        // untouched.
        cells::watchWhileAlive(this, panel->subscribeInfo(), [this] {
            if (mounted())
                syncSelectedOption();
            changed();
        });
    }
}

PlanDetailVM::~PlanDetailVM() = default;

QMap<qint64, PpanelOrderPre> PlanDetailVM::shownPreviews() const
{
    // Trimmed because loadPpanelPrePrices() stores the trimmed code; an untrimmed one would never
    // match and its previews would stay hidden.
    const QString applied = m_appliedCoupon ? m_appliedCoupon->code.trimmed() : QString();
    return m_previewsCoupon == applied ? m_previews : QMap<qint64, PpanelOrderPre>();
}

QList<PriceOption> PlanDetailVM::options() const
{
    const std::optional<SubscribeInfo> info = api() ? api()->subscribeInfo()->value() : std::nullopt;
    const QMap<qint64, PpanelOrderPre> shown = shownPreviews();
    // The inputs hold references, so info and shown are locals that live until the list is built.
    const PlanOptionInputs in{m_plan, info, shown, m_previewsLoading};
    return buildPriceOptions(in);
}

bool PlanDetailVM::usesPpanelOrderPre() const
{
    // Callers rely on this test before they dereference billingOptions.
    return api() && api()->remoteConfig() && api()->isSecondDialect() && m_plan.billingOptions && !m_plan.billingOptions->isEmpty();
}

std::optional<qint64> PlanDetailVM::amountToPay(const PriceOption &option) const
{
    return discountedPrice(option, usesPpanelOrderPre(), shownPreviews(), m_appliedCoupon);
}

QString PlanDetailVM::formatPrice(std::optional<qint64> cents) const
{
    return formatMoney(cents, shownCurrencySymbol(api()));
}

QString PlanDetailVM::headerLine() const
{
    const auto &t = appLocalizations();
    const bool second = api() && api()->isSecondDialect();
    const QString traffic = formatPlanTransferEnable(m_plan.transferEnable, second, t.unlimited());
    // A plan without a device limit refers the reader to the package description instead of a
    // number.
    const QString device = m_plan.deviceLimit ? QString::number(*m_plan.deviceLimit) : t.subjectToPackageDescription();
    return t.traffic() + QStringLiteral(": ") + traffic + QStringLiteral("  |  ") + t.device() + QStringLiteral(": ") + device;
}

QVariantList PlanDetailVM::optionsVariant() const
{
    const auto &t = appLocalizations();
    QVariantList list;
    const auto all = options();
    for (const auto &o : all) {
        const bool isReset = o.type == kResetPriceType;
        const bool checking = isReset && o.isLoading;
        const auto pay = amountToPay(o);
        // With a preview shown, the option's price is already the preview's amount, so both are
        // equal and this is false. It applies when the coupon is calculated locally: price 1000
        // and pay 800 show 800 with 1000 struck.
        const bool couponShown = m_appliedCoupon && o.price && pay != o.price;
        // At most one price is struck, and the coupon's comparison goes before the list price.
        // Equal prices strike nothing.
        const bool listStruck = !couponShown && o.tierListPrice && o.price && *o.price < *o.tierListPrice;
        const bool badge = o.tierDiscountOffPercent && *o.tierDiscountOffPercent > 0 && !isReset;
        QString priceText, struckText;
        if (couponShown) {
            priceText = formatPrice(pay);
            struckText = formatPrice(o.price);
        } else {
            priceText = formatPrice(o.price);
            if (listStruck)
                struckText = formatPrice(o.tierListPrice);
        }
        list << QVariantMap{{QStringLiteral("period"), o.period},
                            {QStringLiteral("type"), o.type},
                            {QStringLiteral("selected"), m_choice.selected && m_choice.selected->type == o.type},
                            {QStringLiteral("isReset"), isReset},
                            {QStringLiteral("checking"), checking},
                            {QStringLiteral("preLoading"), o.isPreLoading},
                            {QStringLiteral("badge"), badge ? formatTierDiscountBadge(*o.tierDiscountOffPercent) : QString()},
                            {QStringLiteral("secondLine"), isReset ? (checking ? t.checkingEligibility() : t.resetTraffic()) : QString()},
                            {QStringLiteral("verifyingText"), t.verifying()},
                            {QStringLiteral("priceText"), priceText},
                            {QStringLiteral("struckText"), struckText},
                            {QStringLiteral("struckFaded"), listStruck}};
    }
    return list;
}

int PlanDetailVM::selectedIndex() const
{
    if (!m_choice.selected)
        return -1;
    // Looked up by type in a fresh list, as positions shift when options come and go; -1 means no
    // card is highlighted.
    const auto all = options();
    for (int i = 0; i < all.size(); ++i)
        if (all[i].type == m_choice.selected->type)
            return i;
    return -1;
}

QString PlanDetailVM::notice() const
{
    if (!m_choice.selected)
        return {};
    const auto config = api() ? api()->remoteConfig() : nullptr;
    // Without a remote config the renewal notice counts as switched off.
    return planNoticeText(m_choice.selected->type, config && config->renewalTrafficNotice == 1);
}

void PlanDetailVM::syncSelectedOption()
{
    // The leading colons pick the free function; without them the name would resolve to this
    // method. Notifying only on a difference avoids a needless redraw.
    const auto next = ::syncSelectedOption(m_choice, options(), m_hints);
    if (next != m_choice) {
        m_choice = next;
        changed();
    }
}

QCoro::Task<> PlanDetailVM::firstFrameTask()
{
    auto alive = life();
    auto *panel = api();
    if (!panel)
        co_return;
    // With a known subscription, or no session to fetch one for, the default can be chosen now.
    // Otherwise the choice waits for the fetch, so that the reset offer is settled first.
    if (panel->subscribeInfo()->value() || !panel->hasSessionToken()) {
        syncSelectedOption();
    } else {
        // Never fails; the subscription watch delivers the result.
        fireAndForget(panel->fetchSubscribeInfo(false), QStringLiteral("plan detail subscription"));
    }
    if (alive && usesPpanelOrderPre())
        co_await loadPpanelPrePrices();
}

QCoro::Task<> PlanDetailVM::loadPpanelPrePrices(std::optional<QString> coupon)
{
    if (!usesPpanelOrderPre())
        co_return;
    auto alive = life();
    auto *panel = api();
    // No argument means the applied coupon's code, while an empty string asks for previews without
    // a coupon. checkCouponCode() uses the latter after clearing a coupon.
    const QString code = coupon.value_or(m_appliedCoupon ? m_appliedCoupon->code : QString()).trimmed();
    const std::optional<QString> couponArg = code.isEmpty() ? std::nullopt : std::optional<QString>(code);
    const auto billing = *m_plan.billingOptions;
    QList<qint64> quantities;
    for (const auto &bo : billing) {
        quantities << bo.quantity;
        m_previewsLoading.insert(bo.quantity);
    }
    changed();
    // All requests at once; a failed one yields nothing for its quantity.
    QList<Promise<PpanelOrderPre>> pending;
    for (qint64 q : quantities)
        pending << promiseOf(panel->previewPpanelOrder(couponArg, q, m_plan.id));
    QMap<qint64, PpanelOrderPre> obtained;
    // The requests are already running, so waiting in order costs about as long as the slowest.
    // The shared index ties each answer to its quantity.
    for (int i = 0; i < pending.size(); ++i) {
        try {
            PpanelOrderPre preview = co_await pending[i];
            obtained.insert(quantities[i], preview);
        } catch (...) {
        }
    }
    if (!alive)
        co_return;
    // Previews belong to one code: another code's are dropped.
    if (code != m_previewsCoupon) {
        m_previews.clear();
        m_previewsCoupon = code;
    }
    // Merged rather than replaced: under the same code, a quantity whose request failed keeps its
    // earlier preview.
    for (auto it = obtained.cbegin(); it != obtained.cend(); ++it)
        m_previews.insert(it.key(), it.value());
    for (qint64 q : quantities)
        m_previewsLoading.remove(q);
    changed();
    // Comes after the marks are cleared, because the choice copies both price and loading mark
    // from the rebuilt options.
    syncSelectedOption();
}

QCoro::Task<> PlanDetailVM::refreshPage()
{
    if (m_refreshing || m_isBuying || m_isCheckingCoupon)
        co_return;
    const auto &t = appLocalizations();
    // Monotonic time keeps the spacing right when the system clock is changed.
    const qint64 now = Clock::instance().monotonicMs();
    if (m_lastRefreshAtMs && now - *m_lastRefreshAtMs < kRefreshSpacingMs) {
        // The rest of the spacing in whole seconds, rounded up.
        const qint64 leftMs = kRefreshSpacingMs - (now - *m_lastRefreshAtMs);
        // With 400 ms gone, 1100 ms remain and the message says 2 seconds; exactly 1000 ms left
        // says 1.
        showMessage(t.pleaseWaitSeconds(int((leftMs + 999) / 1000)), MessageTone::plain, 1000);
        co_return;
    }
    m_refreshing = true;
    changed();
    auto alive = life();
    std::exception_ptr failure;
    try {
        if (auto *panel = api())
            co_await panel->fetchSubscribeInfo(true);
        // The page may have closed during the fetch. A failed preview request does not fail the
        // refresh, since loadPpanelPrePrices() catches it.
        if (alive)
            co_await loadPpanelPrePrices();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    m_refreshing = false;
    changed();
    if (failure) {
        // The spacing is not armed: the next attempt runs at once.
        showMessage(t.refreshFailed(userErrorText(failure)), MessageTone::error, 2000);
        co_return;
    }
    // Read again here so the spacing runs from the end of the refresh, however long it took.
    m_lastRefreshAtMs = Clock::instance().monotonicMs();
    showMessage(t.refreshSuccess(), MessageTone::success, 1000);
}

void PlanDetailVM::start() { fireAndForget(firstFrameTask(), QStringLiteral("plan detail start")); }

void PlanDetailVM::selectOption(int index)
{
    const auto all = options();
    // The index comes from the view's last drawn list, which may have been longer than the current
    // one.
    if (index < 0 || index >= all.size())
        return;
    const auto &o = all[index];
    if (o.type == kResetPriceType && o.isLoading)
        return;
    // The default flag is left alone; syncSelectedOption() sees a choice and does not override it.
    m_choice.selected = o;
    changed();
}

void PlanDetailVM::refresh() { fireAndForget(refreshPage(), QStringLiteral("plan detail refresh")); }

void PlanDetailVM::setCouponInput(const QString &input)
{
    // Only the switch between blank and filled matters to the button, so typing "ABC" letter by
    // letter notifies once.
    const bool typed = !input.trimmed().isEmpty();
    if (typed == m_couponInputTyped)
        return;
    m_couponInputTyped = typed;
    changed();
}
