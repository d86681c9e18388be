// The plan list page's model over the fake panel: the catalogue load and
// its failures, the filter pages and the chosen option kept per plan, the
// app-bar refresh, and Buy: the detail fetch, its failure and the rule that
// only the latest fetch opens a detail page.
#include "l10n/l10n.h"
#include "pages/store/plans_vm.h"
#include "support/panel/fake_panel_api.h"
#include "support/panel/recording_seams.h"
#include "support/test_util.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Drives a PlansVM against a fake panel whose calls stay pending until a test answers them, so the
// model can be checked between request and reply. catalogPlan and catalogOf build the answers,
// make() starts a model with its first load pending, and the detail opener writes into opened
// instead of showing a page. The usual order is act, plansSettle(), answer, plansSettle() again,
// then assert; without the settling, queued work may not have run yet. The settle's condition
// never holds, so its limit of 10 ends the wait.
void plansSettle() { testutil::waitUntil([] { return false; }, 10); }

// Builds a plan from short price keys. A key that matches none of the four names is dropped
// silently, and a price that isn't listed stays unset, which is not the same as 0. Amounts are in
// hundredths: 500 is later shown as "$5.00".
PlanPtr catalogPlan(qint64 id, std::initializer_list<std::pair<const char *, qint64>> prices, std::optional<QString> content = std::nullopt)
{
    auto plan = std::make_shared<Plan>();
    plan->id = id;
    plan->name = QStringLiteral("Plan %1").arg(id);
    plan->content = std::move(content);
    for (const auto &[key, cents] : prices) {
        const QString k = QString::fromLatin1(key);
        if (k == QLatin1String("month")) plan->monthPrice = cents;
        if (k == QLatin1String("year")) plan->yearPrice = cents;
        if (k == QLatin1String("onetime")) plan->onetimePrice = cents;
        if (k == QLatin1String("reset")) plan->resetPrice = cents;
    }
    return plan;
}

PlanResponse catalogOf(QList<PlanPtr> plans)
{
    PlanResponse r;
    r.data = std::move(plans);
    return r;
}

// Keeps the list's order, so comparing the result checks the sequence of the plans as well as
// which ones are there.
QList<qint64> idsOf(const QList<PlanPtr> &plans)
{
    QList<qint64> ids;
    for (const auto &p : plans)
        ids << p->id;
    return ids;
}

// The model holds a raw pointer to api and its opener captures the fixture. Both hold because
// make() hands the model to a local of the test body, which is destroyed before the fixture's
// members.
class PlanList : public ::testing::Test {
protected:
    FakePanelApi api;
    RecordingSeams seams;
    struct Opened {
        qint64 planId;
        DefaultOptionHints hints;
    };
    // One entry per call of the opener, in call order, so its size tells how many detail pages
    // would have opened.
    QList<Opened> opened;

    // Installs the opener before start() and returns with the first "fetchPlans" unanswered. Each
    // test must complete or fail that call before it can rely on a loaded catalogue.
    std::unique_ptr<PlansVM> make()
    {
        auto vm = std::make_unique<PlansVM>(&api);
        vm->setDetailOpener([this](QObject *, PlanDetail detail, DefaultOptionHints hints) { opened.append({detail.id, hints}); });
        vm->start();
        plansSettle();
        return vm;
    }
    PlanDetail detail(qint64 id)
    {
        PlanDetail d;
        d.id = id;
        d.name = QStringLiteral("Plan %1").arg(id);
        return d;
    }
    // Gives an empty string when nothing was shown, because last() must not be called on an empty
    // list.
    QString lastMessage() const { return seams.messenger.shown.isEmpty() ? QString() : seams.messenger.shown.last().text; }
};

} // namespace

// The three plans cover the filter rules: plan 1 has a single periodic price, plan 2 a yearly and
// a one-time price, and plan 3 a reset price alone.
TEST_F(PlanList, LoadsTheCatalogueIntoThreeFilters)
{
    auto vm = make();
    EXPECT_TRUE(vm->isLoading());
    EXPECT_EQ(vm->view(), PlansVM::Loading);
    ASSERT_EQ(api.pendingCount(QStringLiteral("fetchPlans")), 1);
    // Plan 1's month price of 0 is a set price, so the plan still counts as periodic below.
    api.complete("fetchPlans", catalogOf({catalogPlan(1, {{"month", 0}}, QStringLiteral(R"([{"feature": "A"}, {"feature": "B"}])")),
                                          catalogPlan(2, {{"onetime", 500}, {"year", 9000}}),
                                          catalogPlan(3, {{"reset", 100}}, QStringLiteral("<p>Rich</p>"))}));
    plansSettle();
    EXPECT_FALSE(vm->isLoading());
    EXPECT_FALSE(vm->error());
    EXPECT_EQ(vm->view(), PlansVM::Content);
    EXPECT_EQ(idsOf(vm->plans(PlanFilter::all)), (QList<qint64>{1, 2, 3}));
    // The filters overlap: plan 2 sells both by the year and once, so it is in this page and in
    // the one-time page. Plan 3 shows up in the full list alone.
    EXPECT_EQ(idsOf(vm->plans(PlanFilter::periodic)), (QList<qint64>{1, 2}));
    EXPECT_EQ(idsOf(vm->plans(PlanFilter::onetime)), (QList<qint64>{2}));
    // Plan 3 sells only a reset: no options, "Price pending" and no Buy.
    const QVariantList pages = vm->pages();
    // A fatal check, since the lines below index into pages. Page 0 is the full list, so value(2)
    // is plan 3 and value(0) is plan 1.
    ASSERT_EQ(pages.size(), 3);
    const QVariantMap third = pages[0].toList().value(2).toMap();
    EXPECT_TRUE(third.value(QStringLiteral("options")).toList().isEmpty());
    // Plan 3's content is markup, while plan 1's JSON array is parsed into a feature list.
    EXPECT_EQ(third.value(QStringLiteral("contentKind")).toString(), QStringLiteral("html"));
    const QVariantMap first = pages[0].toList().value(0).toMap();
    EXPECT_EQ(first.value(QStringLiteral("features")).toList().size(), 2);
    // Two features give 200 + 2 * 32 = 264.
    EXPECT_EQ(first.value(QStringLiteral("estimate")).toDouble(), 200 + 2 * 32);
    // Plan 2's options: year before one-time, prices with the panel's symbol.
    api.currencySymbol()->set(QStringLiteral("$"));
    // pages() is read again because the currency symbol was set after the first read, and the
    // price texts carry it.
    const QVariantList second = vm->pages()[0].toList().value(1).toMap().value(QStringLiteral("options")).toList();
    ASSERT_EQ(second.size(), 2);
    EXPECT_EQ(second[0].toMap().value(QStringLiteral("periodKey")).toString(), QStringLiteral("year_price"));
    // The one-time price of 500 becomes 5.00 behind the symbol.
    EXPECT_EQ(second[1].toMap().value(QStringLiteral("priceText")).toString(), QStringLiteral("$5.00"));

    // Two columns from 601 wide; rows as high as the tallest capped estimate.
    const QVariantMap wide = vm->layoutFor(0, 601, 500);
    EXPECT_EQ(wide.value(QStringLiteral("columns")).toInt(), 2);
    EXPECT_EQ(wide.value(QStringLiteral("maxCardHeight")).toDouble(), 468);
    // This is 392, below the 468 limit. Plan 1's 264 does not reach it, so the row height comes
    // from a taller card on the same page.
    EXPECT_EQ(wide.value(QStringLiteral("rowHeight")).toDouble(), 200 + 6 * 32);
    // 600 is the last width with one column; the 601 above already gives two.
    EXPECT_EQ(vm->layoutFor(2, 600, 300).value(QStringLiteral("columns")).toInt(), 1);
}

// Two kinds of failure take different paths: an ordinary one ends the loading and sets the error,
// while an expired session sends the user away and sets no error.
TEST_F(PlanList, AFailedLoadShowsTheFixedTextAndKeepsEarlierPlans)
{
    auto vm = make();
    api.complete("fetchPlans", catalogOf({catalogPlan(1, {{"month", 100}})}));
    plansSettle();
    vm->reload();
    plansSettle();
    // A reload raises the loading state again even though plans are already there.
    EXPECT_TRUE(vm->isLoading());
    api.fail(QStringLiteral("fetchPlans"), QStringLiteral("Server said no"));
    plansSettle();
    EXPECT_FALSE(vm->isLoading());
    // The server's own text, "Server said no", is not passed on.
    EXPECT_EQ(vm->errorText(), QStringLiteral("Failed to get plan info"));
    // The failure shows over the plans kept from before.
    EXPECT_EQ(vm->view(), PlansVM::Error);
    EXPECT_EQ(idsOf(vm->plans(PlanFilter::all)), (QList<qint64>{1}));
    // The failure is reported in the view itself, so no message pops up as well.
    EXPECT_TRUE(seams.messenger.shown.isEmpty());

    // A lost session sends the user to sign-in and leaves the spinner.
    vm->reload();
    plansSettle();
    // Starting a reload clears the earlier error before any answer has come.
    EXPECT_FALSE(vm->error());
    // This text is what selects the sign-in path; "Server said no" above took the ordinary one.
    api.fail(QStringLiteral("fetchPlans"), QStringLiteral("未登录或登陆已过期"));
    plansSettle();
    EXPECT_TRUE(vm->isLoading());
    EXPECT_EQ(api.callCount(QStringLiteral("navigateToLoginAfterSessionExpired")), 1);
}

// Starts from an empty catalogue, which is a state of its own and not an error.
TEST_F(PlanList, AppBarRefreshRunsOnceAtATime)
{
    auto vm = make();
    api.complete("fetchPlans", catalogOf({}));
    plansSettle();
    EXPECT_TRUE(vm->empty());
    EXPECT_EQ(vm->view(), PlansVM::Empty);
    vm->refresh();
    // Dropped because the first refresh is still running, so one request is pending and not two.
    vm->refresh();
    plansSettle();
    EXPECT_TRUE(vm->isRefreshing());
    EXPECT_EQ(api.pendingCount(QStringLiteral("fetchPlans")), 1);
    api.fail(QStringLiteral("fetchPlans"), QStringLiteral("boom"));
    plansSettle();
    // The failure path has to clear the flag too, since a refresh is refused while another one
    // runs.
    EXPECT_FALSE(vm->isRefreshing());
    EXPECT_EQ(vm->errorText(), QStringLiteral("Failed to get plan info"));
    EXPECT_EQ(vm->view(), PlansVM::Error);
}

// Choices are stored by plan id and survive a reload, but the new catalogue may offer fewer
// options than the stored index needs.
TEST_F(PlanList, ChosenOptionIsKeptPerPlanAndClampedAfterAReload)
{
    auto vm = make();
    api.complete("fetchPlans", catalogOf({catalogPlan(1, {{"month", 100}, {"year", 1000}, {"onetime", 5}}), catalogPlan(2, {{"month", 1}, {"year", 2}})}));
    plansSettle();
    QSignalSpy selections(vm.get(), &PlansVM::selectionChanged);
    // Plan 1 has three options, month, year and one-time, so index 2 is the last valid one and 7
    // is out of range.
    vm->selectOption(1, 2);
    vm->selectOption(1, 7); // out of range: ignored
    EXPECT_EQ(vm->selectedIndex(1), 2);
    EXPECT_EQ(vm->selectedIndex(2), 0);
    // The ignored call emits nothing, so two calls give one signal.
    EXPECT_EQ(selections.count(), 1);
    vm->reload();
    plansSettle();
    PlanPtr soldOut = catalogPlan(4, {{"month", 9}});
    // PlanPtr points to a const Plan. Casting that away is allowed here because catalogPlan
    // created the object as a non-const Plan. It must be done before the plan is handed to the
    // model.
    std::const_pointer_cast<Plan>(soldOut)->capacityLimit = 0;
    api.complete("fetchPlans", catalogOf({catalogPlan(1, {{"month", 100}, {"year", 1000}}), catalogPlan(2, {{"month", 1}, {"year", 2}}),
                                          catalogPlan(3, {{"reset", 100}}), soldOut}));
    plansSettle();
    // Plan 1 lost its one-time price and now has two options, so the stored 2 is clamped to 1, the
    // year.
    EXPECT_EQ(vm->selectedIndex(1), 1);

    // The card's choice is the same clamped option, with Buy's rule.
    const QVariantMap one = vm->choice(1);
    EXPECT_EQ(one.value(QStringLiteral("index")).toInt(), 1);
    EXPECT_EQ(one.value(QStringLiteral("option")).toMap().value(QStringLiteral("periodKey")).toString(), QStringLiteral("year_price"));
    EXPECT_TRUE(one.value(QStringLiteral("buyEnabled")).toBool());
    const QVariantMap none = vm->choice(3); // no options: no choice, no Buy
    EXPECT_EQ(none.value(QStringLiteral("index")).toInt(), -1);
    EXPECT_FALSE(none.value(QStringLiteral("option")).isValid());
    EXPECT_FALSE(none.value(QStringLiteral("buyEnabled")).toBool());
    const QVariantMap gone = vm->choice(4); // sold out: chosen, but no Buy
    EXPECT_EQ(gone.value(QStringLiteral("index")).toInt(), 0);
    EXPECT_FALSE(gone.value(QStringLiteral("buyEnabled")).toBool());
}

TEST_F(PlanList, BuyFetchesTheDetailAndOpensIt)
{
    auto vm = make();
    api.complete("fetchPlans", catalogOf({catalogPlan(4, {{"year", 100}})}));
    plansSettle();
    // Attached after the load, so it counts just the marks that buying sets and clears.
    QSignalSpy marks(vm.get(), &PlansVM::planLoadingChanged);
    vm->buy(4, QStringLiteral("year_price"), 12);
    vm->buy(4, QStringLiteral("year_price"), 12); // the mark is set: no second fetch
    plansSettle();
    EXPECT_TRUE(vm->isPlanLoading(4));
    EXPECT_EQ(api.callCount(QStringLiteral("fetchPlanDetail")), 1);
    EXPECT_EQ(api.args(QStringLiteral("fetchPlanDetail")).value(0).toLongLong(), 4);
    api.complete("fetchPlanDetail", detail(4));
    plansSettle();
    EXPECT_FALSE(vm->isPlanLoading(4));
    // One signal when the mark is set and one when it is cleared; the second buy() adds none.
    EXPECT_EQ(marks.count(), 2);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].planId, 4);
    // The period key and months given to buy() reach the opener unchanged as hints, so the detail
    // page can preselect what the card showed.
    EXPECT_EQ(opened[0].hints.periodType, QStringLiteral("year_price"));
    EXPECT_EQ(opened[0].hints.periodMonths, 12);
}

TEST_F(PlanList, AFailedDetailReenablesBuyAndNamesTheCause)
{
    auto vm = make();
    api.complete("fetchPlans", catalogOf({catalogPlan(4, {{"year", 100}})}));
    plansSettle();
    vm->buy(4, QStringLiteral("year_price"), 12);
    plansSettle();
    // The "Exception: " prefix is cut off before the cause is appended to the fixed text, as the
    // expected message below shows.
    api.fail(QStringLiteral("fetchPlanDetail"), QStringLiteral("Exception: Subscription plan does not exist"));
    plansSettle();
    EXPECT_FALSE(vm->isPlanLoading(4));
    // The mark is cleared on failure as well, or Buy would stay blocked for this plan; the opener
    // is not called.
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(lastMessage(), QStringLiteral("Failed to get plan info: Subscription plan does not exist"));
    EXPECT_EQ(seams.messenger.shown.last().tone, MessageTone::error);
}

// The loading mark belongs to a plan, but the right to open a page belongs to the last buy()
// across all plans.
TEST_F(PlanList, OnlyTheLatestDetailFetchOpensAPage)
{
    auto vm = make();
    api.complete("fetchPlans", catalogOf({catalogPlan(1, {{"year", 100}}), catalogPlan(2, {{"month", 10}})}));
    plansSettle();
    // Second answer first, then the first one: only plan 2 opens.
    vm->buy(1, QStringLiteral("year_price"), 12);
    vm->buy(2, QStringLiteral("month_price"), 1);
    plansSettle();
    EXPECT_TRUE(vm->isPlanLoading(1) && vm->isPlanLoading(2));
    // The last argument picks among the pending calls, oldest first: 1 is plan 2's fetch and 0 is
    // plan 1's.
    api.complete("fetchPlanDetail", detail(2), 1);
    api.complete("fetchPlanDetail", detail(1), 0);
    plansSettle();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].planId, 2);
    // In order: the first answer is dropped as well.
    vm->buy(1, QStringLiteral("year_price"), 12);
    vm->buy(2, QStringLiteral("month_price"), 1);
    plansSettle();
    api.complete("fetchPlanDetail", detail(1), 0);
    plansSettle();
    EXPECT_EQ(opened.size(), 1);
    // A dropped answer opens nothing but still clears its plan's mark.
    EXPECT_FALSE(vm->isPlanLoading(1));
    // Plan 1's call has been answered and is no longer pending, so plan 2's has moved from index 1
    // to 0.
    api.complete("fetchPlanDetail", detail(2), 0);
    plansSettle();
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[1].planId, 2);
}

// Leaves a detail fetch and a reload in flight, then detaches. The model object stays alive, so
// its state can still be read after the late answers.
TEST_F(PlanList, NothingChangesOnceThePageIsGone)
{
    auto vm = make();
    api.complete("fetchPlans", catalogOf({catalogPlan(1, {{"year", 100}})}));
    plansSettle();
    vm->buy(1, QStringLiteral("year_price"), 12);
    vm->reload();
    plansSettle();
    vm->detach();
    api.complete("fetchPlanDetail", detail(1));
    api.fail(QStringLiteral("fetchPlans"), QStringLiteral("boom"));
    plansSettle();
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_FALSE(vm->error());
}

// The cards keep their period labels and stock badges as texts: a language
// change makes them again at once and announces the pages.
TEST_F(PlanList, TheCardsFollowALanguageChange)
{
    // The language is shared by the whole process, so it is set here for a known start and put
    // back at the end for the tests that follow.
    AppLocalizations::load(LocaleId::fromName(QStringLiteral("en")));
    auto vm = make();
    ASSERT_EQ(api.pendingCount(QStringLiteral("fetchPlans")), 1);
    // Copies the plan into a non-const Plan so that its stock can be set before it is handed over.
    auto limited = std::make_shared<Plan>(*catalogPlan(1, {{"month", 990}}));
    limited->capacityLimit = 3;
    api.complete("fetchPlans", catalogOf({limited}));
    plansSettle();
    // Reads pages() on each call, so the same lambda shows the texts before and after the language
    // change.
    const auto card = [&]() { return vm->pages()[0].toList().value(0).toMap(); };
    const auto optionLabel = [&]() { return card().value(QStringLiteral("options")).toList().value(0).toMap().value(QStringLiteral("label")).toString(); };
    const QString englishLabel = optionLabel();
    const QString englishStock = card().value(QStringLiteral("stockText")).toString();
    ASSERT_FALSE(englishLabel.isEmpty());
    EXPECT_EQ(englishStock, appLocalizations().planStockRemaining(3));

    QSignalSpy pagesChanged(vm.get(), &PlansVM::pagesChanged);
    AppLocalizations::load(LocaleId::fromName(QStringLiteral("ja")));
    // No events are processed between the change and this check, so the pages must be announced
    // within the load() call itself.
    EXPECT_GE(pagesChanged.count(), 1);
    EXPECT_NE(optionLabel(), englishLabel);
    EXPECT_EQ(card().value(QStringLiteral("stockText")).toString(), appLocalizations().planStockRemaining(3));
    EXPECT_NE(card().value(QStringLiteral("stockText")).toString(), englishStock);
    AppLocalizations::load(LocaleId::fromName(QStringLiteral("en")));
}

// The failure view's text is read in the language of the moment: after a
// language change the page announces itself and the text is the new one.
TEST_F(PlanList, TheFailureFollowsALanguageChange)
{
    AppLocalizations::load(LocaleId::fromName(QStringLiteral("en")));
    auto vm = make();
    ASSERT_TRUE(api.fail(QStringLiteral("fetchPlans"), QStringLiteral("boom")));
    plansSettle();
    const QString english = vm->errorText();
    EXPECT_EQ(english, appLocalizations().gettingPlanInfoFailed());

    QSignalSpy announced(vm.get(), &PlansVM::stateChanged);
    AppLocalizations::load(LocaleId::fromName(QStringLiteral("ja")));
    // Lets queued signals arrive before the count is read; the cards' test above does without
    // this.
    QCoreApplication::processEvents();
    EXPECT_GE(announced.count(), 1);
    // Makes sure the two languages really differ here, otherwise the next check would pass with a
    // stale text.
    EXPECT_NE(appLocalizations().gettingPlanInfoFailed(), english);
    EXPECT_EQ(vm->errorText(), appLocalizations().gettingPlanInfoFailed());
    EXPECT_EQ(vm->view(), PlansVM::Error);
    AppLocalizations::load(LocaleId::fromName(QStringLiteral("en")));
}
