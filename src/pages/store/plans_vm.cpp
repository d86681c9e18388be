/*
 * Loads the plan catalogue, turns it into card values for the view and opens a plan's detail page
 * on Buy. fetchPlans fills the plan lists and the maps keyed by plan id, and rebuildPages then
 * derives the three pages from them, so the maps must be filled first. A change of currency symbol
 * or language reruns that last step on the kept data without a new request. The coroutines take a
 * life token before they suspend and test it before touching members again.
 */
#include "pages/store/plans_vm.h"

#include "pagekit/panelkit/list_view_state.h"

#include "foundation/async.h"
#include "l10n/follow_language.h"
#include "l10n/l10n.h"
#include "pages/store/content_services.h"
#include "pages/store/store_routes.h"
#include "pagekit/panelkit/error_funnel.h"
#include "widgets/dialogs.h"

#include <QPointer>
#include <QUrl>
#include <QVariantMap>

#include <algorithm>

PlansVM::PlansVM(PanelApi *api, QObject *parent) : PanelViewModel(api, parent)
{
    // The constructor's parameter hides the api() method, hence this->. The accessor is used
    // because the parameter may be null.
    if (auto *panel = this->api()) {
        m_symbol = panel->currencySymbol()->value();
        cells::watchWhileAlive(this, panel->currencySymbol(), [this](const QString &symbol) {
            m_symbol = symbol;
            if (!m_allPlans.isEmpty())
                rebuildPages();
        });
    }
    // The cards keep their period labels and stock badges as texts: a language
    // change makes them again.
    followLanguage(this, [this]() {
        // The options must be made again before the pages, since cardOf copies their labels from
        // m_optionsByPlan.
        for (const auto &plan : m_allPlans)
            if (plan)
                m_optionsByPlan.insert(plan->id, priceOptionsFor(*plan));
        if (!m_allPlans.isEmpty())
            rebuildPages();
    });
    m_openDetail = [](QObject *context, PlanDetail detail, DefaultOptionHints hints) {
        fireAndForget(StoreRoutes::openPlanDetail(context, std::move(detail), std::move(hints)), QStringLiteral("plan detail page"));
    };
}

PlansVM::~PlansVM() = default;

const QList<PlanPtr> &PlansVM::plans(PlanFilter filter) const
{
    switch (filter) {
    case PlanFilter::periodic: return m_periodicPlans;
    case PlanFilter::onetime: return m_onetimePlans;
    // The full list also serves as the answer for a value outside the enum.
    case PlanFilter::all: break;
    }
    return m_allPlans;
}

std::optional<ParsedContent> PlansVM::contentOf(qint64 planId) const
{
    const auto it = m_contentByPlan.constFind(planId);
    if (it == m_contentByPlan.cend())
        return std::nullopt;
    return *it;
}

namespace {

QVariantMap optionValues(const PlanPriceOption &o, const QString &symbol)
{
    return QVariantMap{{QStringLiteral("label"), o.label},
                       {QStringLiteral("suffix"), o.suffix},
                       {QStringLiteral("priceText"), fmtPlanPrice(o.price, symbol)},
                       {QStringLiteral("months"), o.months},
                       {QStringLiteral("periodKey"), o.periodKey}};
}

} // namespace

int PlansVM::view() const
{
    return listview::shown(m_loading, m_error.has_value(), empty());
}

QVariantMap PlansVM::choice(qint64 planId) const
{
    const QList<PlanPriceOption> options = m_optionsByPlan.value(planId);
    const int index = selectedIndex(planId);
    bool soldOut = false;
    for (const auto &plan : m_allPlans)
        if (plan->id == planId)
            soldOut = stockStateOf(plan->capacityLimit) == StockState::soldOut;
    // A negative index stands for no option: the map then carries a null value and options.at
    // isn't reached. An id outside the catalogue has no options and counts as not sold out.
    return QVariantMap{{QStringLiteral("index"), index},
                       {QStringLiteral("option"), index >= 0 ? QVariant(optionValues(options.at(index), m_symbol)) : QVariant()},
                       {QStringLiteral("buyEnabled"), planCardBuyEnabled(soldOut, index)}};
}

// Options and description are looked up by plan id in the maps, not read from the plan, so a plan
// that fetchPlans hasn't stored gets a card without either.
QVariantMap PlansVM::cardOf(const Plan &plan) const
{
    QVariantList options;
    for (const auto &o : m_optionsByPlan.value(plan.id))
        options << optionValues(o, m_symbol);
    const auto content = contentOf(plan.id);
    QString contentKind = QStringLiteral("none");
    QString html;
    QString lead;
    QVariantList features;
    if (content && content->kind == ParsedContent::Kind::html) {
        contentKind = QStringLiteral("html");
        // Drawn by a text item without the image loader: sanitised, and
        // pictures as their alt text.
        html = sanitizeRichHtml(resolveRichHtmlData(content->html), false);
    } else if (content) {
        contentKind = QStringLiteral("features");
        lead = content->description.value_or(QString());
        features = featureLines(*content);
    }
    // Indexed by the enum's number: the order must follow StockState, and a further state needs a
    // name here or the lookup reads past the array.
    static const char *stockNames[] = {"soldOut", "remaining", "available"};
    const StockState stock = stockStateOf(plan.capacityLimit);
    return QVariantMap{{QStringLiteral("planId"), plan.id},
                       {QStringLiteral("name"), plan.name},
                       {QStringLiteral("soldOut"), stock == StockState::soldOut},
                       {QStringLiteral("stockState"), QString::fromLatin1(stockNames[int(stock)])},
                       {QStringLiteral("stockText"), stockBadgeText(plan.capacityLimit)},
                       {QStringLiteral("options"), options},
                       {QStringLiteral("contentKind"), contentKind},
                       {QStringLiteral("html"), html},
                       {QStringLiteral("lead"), lead},
                       {QStringLiteral("features"), features},
                       {QStringLiteral("estimate"), planCardEstimatedHeight(planContentFeatureCount(content), int(options.size()))}};
}

void PlansVM::rebuildPages()
{
    QVariantList pages;
    // This order fixes each page's position in the list. layoutFor casts a page number to
    // PlanFilter, so the two must agree for a page to get the row height of its own cards.
    for (PlanFilter filter : {PlanFilter::all, PlanFilter::periodic, PlanFilter::onetime}) {
        QVariantList cards;
        for (const auto &plan : plans(filter))
            cards << cardOf(*plan);
        pages << QVariant(cards);
    }
    m_pages = std::move(pages);
    // The new pages are stored even when not mounted; only the signal is held back.
    if (mounted())
        emit pagesChanged();
}

// ---- loads ----

QCoro::Task<> PlansVM::fetchPlans()
{
    auto alive = life();
    auto *panel = api();
    if (!alive || !panel)
        co_return;
    m_loading = true;
    m_error.reset();
    changed();
    bool sessionLost = false;
    try {
        PlanResponse response = co_await panel->fetchPlans();
        if (!alive)
            co_return;
        // Cleared only once a response is here, so a failed reload leaves the former catalogue in
        // place. m_selectedByPlan isn't cleared, which lets a chosen period survive a reload.
        m_contentByPlan.clear();
        m_optionsByPlan.clear();
        QList<PlanPtr> all, periodic, onetime;
        for (const auto &plan : response.data) {
            if (!plan)
                continue;
            // A plan without a description gets no entry, which contentOf reports as nullopt and
            // cardOf as the kind "none".
            if (plan->content && !plan->content->isEmpty())
                m_contentByPlan.insert(plan->id, ParsedContent::from(*plan->content));
            m_optionsByPlan.insert(plan->id, priceOptionsFor(*plan));
            all.append(plan);
            // The two tests are independent: a plan with both kinds of price appears on both
            // filter pages, one with neither only under all.
            if (hasPeriodicPrice(*plan))
                periodic.append(plan);
            if (hasOnetimePrice(*plan))
                onetime.append(plan);
        }
        m_allPlans = std::move(all);
        m_periodicPlans = std::move(periodic);
        m_onetimePlans = std::move(onetime);
        m_loading = false;
        // The pages are replaced before changed() announces the end of loading, so a view that
        // then turns to the catalogue finds the new cards.
        rebuildPages();
        changed();
        co_return;
    } catch (...) {
        const auto error = std::current_exception();
        if (!alive)
            co_return;
        sessionLost = PanelApi::isSessionInvalidApiError(error);
        // A lost session sets no error. It is only flagged here because co_await isn't allowed
        // inside a catch block.
        if (!sessionLost) {
            m_error = StatusText(&AppLocalizations::gettingPlanInfoFailed);
            m_loading = false;
            changed();
            co_return;
        }
    }
    // The loading view stays until sign-in replaces the page or a new load runs.
    if (sessionLost)
        co_await panel->navigateToLoginAfterSessionExpired();
}

QCoro::Task<> PlansVM::handleRefresh()
{
    if (m_refreshing)
        co_return;
    auto alive = life();
    m_refreshing = true;
    changed();
    // fetchPlans handles a failed request itself, so control comes back here and the refresh mark
    // is cleared after a failure too.
    co_await fetchPlans();
    if (!alive)
        co_return;
    m_refreshing = false;
    changed();
}

void PlansVM::setPlanLoading(qint64 planId, bool loading)
{
    // No change means no signal, so planLoadingChanged marks real transitions only.
    if (m_loadingPlanIds.contains(planId) == loading)
        return;
    if (loading)
        m_loadingPlanIds.insert(planId);
    else
        m_loadingPlanIds.remove(planId);
    if (mounted())
        emit planLoadingChanged(planId, loading);
}

// periodType is taken by value because the coroutine outlives the call in buy, whose reference may
// be gone after the first suspension.
QCoro::Task<> PlansVM::fetchAndShowPlanDetail(qint64 planId, QString periodType, int periodMonths, QObject *context)
{
    auto alive = life();
    auto *panel = api();
    if (!alive || !panel || m_loadingPlanIds.contains(planId))
        co_return;
    // Numbers the fetches so that only the newest opens a page. Buy on plan 3 takes 1, then Buy on
    // plan 5 takes 2; when plan 3's detail arrives, 1 no longer equals 2, so its mark is cleared
    // and nothing opens.
    const quint64 request = ++m_detailRequest;
    setPlanLoading(planId, true);
    QPointer<QObject> where(context);
    bool sessionLost = false;
    try {
        PlanDetail detail = co_await panel->fetchPlanDetail(planId);
        if (!alive)
            co_return;
        setPlanLoading(planId, false);
        // Buy on another plan meanwhile: that later fetch opens its page.
        if (request != m_detailRequest || !m_openDetail)
            co_return;
        DefaultOptionHints hints;
        hints.periodType = periodType;
        hints.periodMonths = periodMonths;
        m_openDetail(where.data(), std::move(detail), std::move(hints));
        co_return;
    } catch (...) {
        const auto error = std::current_exception();
        if (!alive)
            co_return;
        setPlanLoading(planId, false);
        sessionLost = PanelApi::isSessionInvalidApiError(error);
        // Not tied to the request number: a fetch overtaken by a later one still reports its
        // failure.
        if (!sessionLost)
            showMessage(appLocalizations().gettingPlanInfoFailed() + QStringLiteral(": ") + userErrorText(error), MessageTone::error);
    }
    if (sessionLost)
        co_await panel->navigateToLoginAfterSessionExpired();
}

void PlansVM::showOrders(QObject *context)
{
    const QmlView sheet(QUrl(QStringLiteral("qrc:/qt/qml/Dravik/Store/OrdersSheet.qml")));
    fireAndForget(showExtend(context, sheet, ExtendProps(450.0)), QStringLiteral("order list sheet"));
}

// ---- invokables ----

void PlansVM::start()
{
    // Guards the first load only; reload and refresh don't look at this flag.
    if (m_started)
        return;
    m_started = true;
    reload();
}

void PlansVM::reload() { fireAndForget(fetchPlans(), QStringLiteral("plan catalogue load")); }
void PlansVM::refresh() { fireAndForget(handleRefresh(), QStringLiteral("plan catalogue refresh")); }

void PlansVM::buy(qint64 planId, const QString &periodType, int periodMonths, QObject *context)
{
    fireAndForget(fetchAndShowPlanDetail(planId, periodType, periodMonths, context), QStringLiteral("plan detail fetch"));
}

int PlansVM::selectedIndex(qint64 planId) const
{
    // The stored index may exceed the options after a reload brought fewer of them. It is clamped
    // on reading and left as stored; a plan never chosen for starts at 0.
    return clampOptionIndex(m_selectedByPlan.value(planId, 0), int(m_optionsByPlan.value(planId).size()));
}

void PlansVM::selectOption(qint64 planId, int index)
{
    const int count = int(m_optionsByPlan.value(planId).size());
    // An index outside the options is ignored, and choosing the stored one again emits nothing.
    if (index < 0 || index >= count || m_selectedByPlan.value(planId, 0) == index)
        return;
    m_selectedByPlan.insert(planId, index);
    emit selectionChanged(planId);
}

QVariantMap PlansVM::layoutFor(int filter, double width, double height) const
{
    const double maxCard = planGridMaxCardHeight(height);
    QList<double> estimates;
    // The estimate uses the same formula and inputs as the card's "estimate" value in cardOf;
    // change both together or row heights stop matching the cards.
    for (const auto &plan : plans(PlanFilter(std::clamp(filter, 0, 2))))
        estimates << planCardEstimatedHeight(planContentFeatureCount(contentOf(plan->id)), int(m_optionsByPlan.value(plan->id).size()));
    return QVariantMap{{QStringLiteral("columns"), planGridColumns(width)},
                       {QStringLiteral("maxCardHeight"), maxCard},
                       {QStringLiteral("rowHeight"), planGridRowHeight(estimates, maxCard)}};
}

QString PlansVM::htmlDocument(const QString &html, const QColor &muted, const QColor &primary, const QString &fontFamily) const
{
    QString family = fontFamily;
    // The name goes into a quoted CSS string inside a style element: a quote would end the string,
    // and a < could begin a closing tag.
    family.remove(QLatin1Char('\'')).remove(QLatin1Char('"')).remove(QLatin1Char(';')).remove(QLatin1Char('<'));
    // The three-argument arg() replaces all markers in one pass, so a %1 within the font name
    // stays as it is. The % in 130% has no digit after it and is left alone.
    const QString style = QStringLiteral(
                              "<style>body{margin:0;padding:0;color:%1;font-size:13px;font-family:'%3';line-height:130%}"
                              "p{margin-top:0;margin-bottom:2px}ul{margin-left:6px;margin-top:2px;margin-bottom:2px;-qt-list-indent:1}"
                              "li{margin-bottom:1px;font-size:13px}strong{font-weight:700;color:%2}b{font-weight:700;color:%2}"
                              "a{color:%2;text-decoration:underline}</style>")
                              .arg(muted.name(), primary.name(), family);
    // The description is joined by concatenation, not through arg(), so percent signs in it stay
    // literal.
    return QStringLiteral("<html><head>") + style + QStringLiteral("</head><body>") + html + QStringLiteral("</body></html>");
}

bool PlansVM::isOpenableLink(const QUrl &url)
{
    if (!url.isValid() || url.isRelative())
        return false;
    const QString scheme = url.scheme().toLower();
    // A mailto address has no host, so its path is tested instead; a web address without a host is
    // refused.
    if (scheme == QLatin1String("mailto"))
        return !url.path().isEmpty();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

bool PlansVM::openLink(const QString &address)
{
    // Strict mode makes a malformed address invalid instead of repairing it, so outer spaces are
    // trimmed first. False means that nothing was opened.
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    UrlOpener *opener = appSeams().urlOpener;
    if (!opener || !isOpenableLink(url))
        return false;
    return opener->open(url);
}
