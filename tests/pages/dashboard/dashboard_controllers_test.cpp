// The campus card's steps (confirmation, picker, result alert on the clock)
// over a real campus service, and the proxy selector's tap decision and the
// sheet's guarded actions.
#include "common/preferences.h"
#include "l10n/l10n.h"
#include "models/subscribe_info.h"
#include "support/fake_clock.h"
#include "support/task_result.h"
#include "pages/dashboard/campus_card.h"
#include "pages/dashboard/proxy_selector_models.h"
#include "pagekit/panelkit/snack_bar.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Drives the dashboard's controllers and models by direct calls, with hand-written functions
// standing in for network, core and window, and reads back their texts, flags and signals. The
// campus tests share this fixture: a call on the card starts work in the real service, settle()
// waits for it, and restarts tells how often the core was restarted. The proxy selector tests
// build their models locally, feed them through plain inputs, seams or bound cells, and use
// hand-completed promises to look at a model while its work is still pending.
class CampusCardTest : public ::testing::Test {
protected:
    // Runs for every test on a new fixture object, so the preferences directory, the chosen
    // operator, the mode and the restart count start afresh and no test depends on another.
    void SetUp() override
    {
        prefs = std::make_unique<Preferences>(dir.path());
        CampusNetworkEnv env;
        env.preferences = prefs.get();
        env.patchClashConfig = std::make_shared<cells::Cell<PatchClashConfig>>(QStringLiteral("patch"), PatchClashConfig{});
        env.overrideDns = std::make_shared<cells::Cell<bool>>(QStringLiteral("overrideDns"), false);
        // The held configuration carries one host entry, while the fetch below returns a
        // default-constructed one, so the two sources can be told apart.
        env.heldRemoteConfig = []() {
            auto config = std::make_shared<RemoteConfig>();
            config->campusHosts = {QStringLiteral("1.2.3.4 a.example")};
            return std::shared_ptr<const RemoteConfig>(config);
        };
        env.fetchRemoteConfig = []() -> QCoro::Task<RemoteConfig> { co_return RemoteConfig{}; };
        env.currentProfile = []() { return std::optional<Profile>(); };
        env.serverDomains = [](Profile) -> QCoro::Task<QStringList> { co_return QStringList(); };
        env.resolveHosts = [](QStringList, std::optional<QString>) -> QCoro::Task<StringMap> { co_return StringMap(); };
        // Counts the call and reports success without suspending. Capturing this is sound because
        // the fixture owns the service that keeps the function.
        env.restartCore = [this]() -> QCoro::Task<bool> {
            ++restarts;
            co_return true;
        };
        // env is moved from here, so every seam has to be filled in above this line.
        service = std::make_unique<CampusNetworkService>(std::move(env));
        // The card gets a bare pointer, so the service must outlive it; the order of the members
        // below sees to that.
        card.setService(service.get());
    }

    // Has to be called after each action that starts work and before its outcome is checked. The
    // assertion inside ends only this helper: on a failure the test body still goes on to its own
    // checks.
    void settle()
    {
        auto r = testutil::runVoid(card.idle());
        ASSERT_TRUE(testutil::finish(r));
    }

    // Members are destroyed in reverse order: the card goes before the service it points to, the
    // service before the preferences it was given, and those before their directory. The clock is
    // built first and goes last, so it spans the life of them all. Keep this order when adding
    // members.
    FakeClock clock;
    QTemporaryDir dir;
    std::unique_ptr<Preferences> prefs;
    std::unique_ptr<CampusNetworkService> service;
    CampusCardController card;
    int restarts = 0;
};

} // namespace

TEST_F(CampusCardTest, SwitchConfirmsBeforeOnAndAlertClosesAfterTwoSeconds)
{
    const auto &t = appLocalizations();
    // Cancelled and dismissed confirmations leave the mode off.
    for (const QVariant &answer : {QVariant(false), QVariant()}) {
        // Asking for on merely opens the question. The work starts with the answer, which is why
        // the restart count is still 0 after both refusals.
        card.toggle(true);
        ASSERT_TRUE(card.confirmOpen());
        EXPECT_EQ(card.confirmText(), t.campusNetworkNote());
        card.answerConfirm(answer);
        settle();
        EXPECT_FALSE(card.switchOn());
        EXPECT_EQ(restarts, 0);
        EXPECT_TRUE(card.alertText().isEmpty());
    }

    card.toggle(true);
    card.answerConfirm(true);
    settle();
    EXPECT_TRUE(card.switchOn());
    EXPECT_EQ(card.alertText(), t.campusNetworkEnabled());
    // Tests the limit from both sides: one millisecond before the closing time the alert is still
    // up, and the next millisecond clears it. The fake clock makes this exact and needs no real
    // waiting.
    clock.advance(CampusCardController::kAlertCloseMs - 1);
    EXPECT_FALSE(card.alertText().isEmpty());
    clock.advance(1);
    EXPECT_TRUE(card.alertText().isEmpty());

    // Off: at once, no confirmation.
    card.toggle(false);
    EXPECT_FALSE(card.confirmOpen());
    settle();
    EXPECT_FALSE(card.switchOn());
    EXPECT_EQ(card.alertText(), t.campusNetworkDisabled());
    // One restart came from switching on and one from switching off; the two refused confirmations
    // added none.
    EXPECT_EQ(restarts, 2);
}

TEST_F(CampusCardTest, OperatorPicker)
{
    const auto &t = appLocalizations();
    // Dismissed, or the same operator: nothing changes, nothing shown.
    for (int answer : {-1, 0}) {
        // The answer is an index into the operators, with -1 for a dismissed picker. Index 0
        // counts as no change because a new fixture starts on that operator.
        card.openOperatorPicker();
        ASSERT_TRUE(card.pickerOpen());
        card.answerPicker(answer);
        settle();
        EXPECT_FALSE(card.chipVisible());
        EXPECT_TRUE(card.alertText().isEmpty());
    }
    // Another operator while off: applies later, the chip shows it.
    card.openOperatorPicker();
    card.answerPicker(2);
    settle();
    EXPECT_TRUE(card.chipVisible());
    EXPECT_EQ(card.chipLabel(), t.campusOperatorUnicom());
    // The clock is never advanced in this test, so an alert gives way here only to a newer one and
    // does not time out between the steps.
    EXPECT_EQ(card.alertText(), t.campusOperatorSwitchAppliedLater(t.campusOperatorUnicom()));
    EXPECT_EQ(restarts, 0);

    // While on: the switch-on runs again.
    card.toggle(true);
    card.answerConfirm(true);
    settle();
    card.openOperatorPicker();
    card.answerPicker(3);
    settle();
    // The switch-on accounts for the first restart and the operator change for the second; the
    // earlier change made while off added none. The alert is then the ordinary switch-on text, not
    // the one about applying later.
    EXPECT_EQ(restarts, 2);
    EXPECT_EQ(card.alertText(), t.campusNetworkEnabled());
    EXPECT_EQ(service->operatorCell()->value(), CampusOperator::mobile);
}

TEST(ProxySelectorModels, TapDecisionAndAlert)
{
    ProxySelectorCardModel model;
    QSignalSpy sheet(&model, &ProxySelectorCardModel::openSheetRequested);
    QSignalSpy plans(&model, &ProxySelectorCardModel::plansPageRequested);
    ProxySelectorInputs in;
    in.statusMessage = QStringLiteral("expired");
    // A store value of 0 means off. Further down the value is reset, and an unset store counts as
    // on: the alert's action then asks for the plans page.
    in.store = 0;
    model.setInputs(in);
    EXPECT_EQ(model.text(), QStringLiteral("expired"));
    model.activate();
    EXPECT_EQ(sheet.count(), 0);
    EXPECT_EQ(model.alertText(), QStringLiteral("expired"));
    model.alertAction(); // the store is off: only closes
    EXPECT_FALSE(model.alertVisible());
    EXPECT_EQ(plans.count(), 0);

    // With neither a status message nor a subscription profile, the tap still raises an alert,
    // using the general plan error as its text.
    in.statusMessage.reset();
    in.store.reset();
    model.setInputs(in);
    model.activate();
    EXPECT_EQ(model.alertText(), appLocalizations().planError());
    model.alertAction();
    EXPECT_EQ(plans.count(), 1);

    // A subscription profile with no status message turns the same tap into a request for the
    // sheet. The text then invites an update, since no proxy is named in the inputs.
    in.hasSubscriptionProfile = true;
    model.setInputs(in);
    EXPECT_EQ(model.text(), appLocalizations().clickToUpdateNodes());
    model.activate();
    EXPECT_EQ(sheet.count(), 1);
    // The compact layout ends exactly at 400: 399 is compact, 400 is not.
    model.setWidth(399);
    EXPECT_TRUE(model.compact());
    model.setWidth(400);
    EXPECT_FALSE(model.compact());
}

// With the window's snack bar given, the alert goes there: red, "Buy a plan",
// persistent; its action asks for the plans page only while the store is on.
TEST(ProxySelectorModels, TheAlertGoesToTheWindowsSnackBar)
{
    // Keeps every message with its action, so the test can press the button later by calling it.
    // Hiding does nothing, so the list only grows.
    struct Recorder : Messenger {
        std::vector<SnackMessage> shown;
        void show(SnackMessage message) override { shown.push_back(std::move(message)); }
        void hideCurrent() override {}
    } bar;
    ProxySelectorCardModel model;
    model.setMessenger([&bar]() -> Messenger * { return &bar; });
    QSignalSpy plans(&model, &ProxySelectorCardModel::plansPageRequested);
    ProxySelectorInputs in;
    in.statusMessage = QStringLiteral("expired");
    model.setInputs(in);
    model.activate();
    ASSERT_EQ(bar.shown.size(), 1u);
    // This reference points into the vector and holds only until the next message: the second tap
    // appends another and may move the storage. The later check therefore takes back() anew.
    const SnackMessage &alert = bar.shown.front();
    EXPECT_EQ(alert.text, QStringLiteral("expired"));
    EXPECT_EQ(alert.tone, MessageTone::alert);
    EXPECT_TRUE(alert.persistent);
    EXPECT_EQ(alert.actionLabel, appLocalizations().buyPlan());
    EXPECT_FALSE(model.alertVisible()) << "no strip of the card's own";
    alert.action();
    EXPECT_EQ(plans.count(), 1);

    in.store = 0;
    model.setInputs(in);
    model.activate();
    ASSERT_EQ(bar.shown.size(), 2u);
    bar.shown.back().action();
    EXPECT_EQ(plans.count(), 1) << "the store is off: the action only closes the bar";
}

TEST(ProxySelectorModels, SheetGuardsItsActionsAndDropsLateMessages)
{
    const auto &t = appLocalizations();
    ProxySelectorSheetModel sheet;
    Promise<SubscriptionImportResult> update;
    int latencyRuns = 0;
    ProxySelectorSheetModel::Seams seams;
    // The lambda holds a copy of the promise, yet completing the outer one resumes the waiting
    // coroutine, so copies share one state. Until then the update stays pending, which lets the
    // test look at the sheet halfway.
    seams.updateNodes = [update]() -> QCoro::Task<SubscriptionImportResult> {
        SubscriptionImportResult r = co_await update;
        co_return r;
    };
    seams.latencyTest = [&latencyRuns]() -> QCoro::Task<> {
        ++latencyRuns;
        co_return;
    };
    sheet.setSeams(seams);

    sheet.updateNodes();
    EXPECT_TRUE(sheet.running());
    EXPECT_FALSE(sheet.actionsEnabled());
    EXPECT_EQ(sheet.messageText(), t.updateNodeSubscription());
    EXPECT_EQ(sheet.messageKind(), 3);
    sheet.latencyTest(); // refused while the update runs
    EXPECT_EQ(latencyRuns, 0);
    // A profile together with the fallback flag is the mixed outcome: the local profile was
    // updated though the network failed. It has its own text, and its message kind changes from 3
    // while running to 1.
    SubscriptionImportResult fallback;
    fallback.profile = Profile{};
    fallback.usedLocalFallback = true;
    update.complete(fallback);
    auto r = testutil::runVoid(sheet.idle());
    ASSERT_TRUE(testutil::finish(r));
    EXPECT_FALSE(sheet.running());
    EXPECT_EQ(sheet.messageText(), t.localProfileUpdateSuccessNetworkFailed());
    EXPECT_EQ(sheet.messageKind(), 1);

    // The same call that was refused above is accepted now that the update has ended, so the count
    // goes from 0 to 1.
    sheet.latencyTest();
    auto r2 = testutil::runVoid(sheet.idle());
    ASSERT_TRUE(testutil::finish(r2));
    EXPECT_EQ(latencyRuns, 1);
    EXPECT_EQ(sheet.messageText(), t.nodeTestCompleted());

    // Closing during an update: no message afterwards, no error.
    Promise<SubscriptionImportResult> late;
    seams.updateNodes = [late]() -> QCoro::Task<SubscriptionImportResult> {
        SubscriptionImportResult r = co_await late;
        co_return r;
    };
    // Seams are exchanged only when idle. A coroutine lambda reads its captures from the lambda
    // object, so replacing one that is still suspended could destroy what it reads.
    sheet.setSeams(seams);
    sheet.updateNodes();
    QSignalSpy closed(&sheet, &ProxySelectorSheetModel::closeRequested);
    sheet.close();
    EXPECT_EQ(closed.count(), 1);
    SubscriptionImportResult failed;
    failed.errorMessage = QStringLiteral("boom");
    late.complete(failed);
    auto r3 = testutil::runVoid(sheet.idle());
    ASSERT_TRUE(testutil::finish(r3));
    // The progress text from the start of the update is still there, so the late "boom" was
    // dropped. The actions stay disabled although nothing is running any more, because the sheet
    // is closed.
    EXPECT_EQ(sheet.messageText(), t.updateNodeSubscription());
    EXPECT_FALSE(sheet.actionsEnabled());

    // Close on select: none or 1 closes, anything else keeps it open.
    for (auto [value, closes] : {std::pair<std::optional<qint64>, bool>{std::nullopt, true}, {1, true}, {0, false}, {2, false}}) {
        seams.closeOnSelect = [value]() { return value; };
        sheet.setSeams(seams);
        EXPECT_EQ(sheet.closesOnSelect(), closes);
    }
}

TEST(ProxySelectorModels, BoundCardFollowsGroupsSelectionAndDelay)
{
    auto current = std::make_shared<cells::Cell<GroupsState>>(QStringLiteral("currentGroups"));
    auto groups = std::make_shared<cells::Cell<cells::Shared<QList<Group>>>>(QStringLiteral("groups"), cells::share(QList<Group>{}));
    auto profile = std::make_shared<cells::Cell<std::optional<Profile>>>(QStringLiteral("profile"));
    auto status = std::make_shared<cells::Cell<SubscriptionStatus>>(QStringLiteral("status"));
    auto profiles = std::make_shared<cells::Cell<cells::Shared<QList<Profile>>>>(QStringLiteral("profiles"), cells::share(QList<Profile>{}));
    QHash<QString, std::shared_ptr<cells::Cell<std::optional<int>>>> delays;
    ProxySelectorCells c{current, groups, profile, status, profiles,
                         [&delays](QString proxy, std::optional<QString> url) {
                             // The key is the proxy name, a bar and the test address, which is
                             // empty when none is given: "HK 01" without an address becomes "HK
                             // 01|". A new key first yields a null pointer, filled in below, so
                             // repeated requests share one cell.
                             auto &cell = delays[proxy + QLatin1Char('|') + url.value_or(QString())];
                             if (!cell)
                                 cell = std::make_shared<cells::Cell<std::optional<int>>>(QStringLiteral("delay"));
                             return cell;
                         },
                         []() { return std::optional<qint64>(); }};
    ProxySelectorCardModel model;
    model.bind(c);
    EXPECT_EQ(model.text(), appLocalizations().invalidSubscription());

    Group global;
    global.name = QStringLiteral("GLOBAL");
    global.now = QStringLiteral("HK 01");
    global.all = {Proxy{QStringLiteral("HK 01"), {}, {}}, Proxy{QStringLiteral("JP 01"), {}, {}}};
    groups->set(cells::share(QList<Group>{global}));
    current->set(GroupsState{{global}});
    // No profile is set yet, so the name comes from the group's own current proxy.
    EXPECT_EQ(model.text(), QStringLiteral("HK 01"));
    EXPECT_FALSE(model.delayVisible());
    // Works only because the card has already asked for this delay and so created the cell. For a
    // key not yet requested, the lookup would insert a null pointer and the call would go through
    // it.
    delays[QStringLiteral("HK 01|")]->set(120);
    EXPECT_EQ(model.delayText(), QStringLiteral("120ms"));

    Profile p;
    // The profile's choice for the group wins over the group's own: now still says "HK 01", but
    // the card shows "JP 01" and follows that proxy's delay instead.
    p.selectedMap.insert(QStringLiteral("GLOBAL"), QStringLiteral("JP 01"));
    profile->set(p);
    EXPECT_EQ(model.text(), QStringLiteral("JP 01"));
    EXPECT_FALSE(model.delayVisible()); // JP 01 untested
    delays[QStringLiteral("JP 01|")]->set(40);
    EXPECT_EQ(model.delayColor().rgba(), proxy_selector::kGreen);
}

// The card's message about the plan is put into words again after a language
// change, not kept in the language it was made in.
TEST(ProxySelectorModels, TheBoundCardsPlanMessageFollowsTheLanguage)
{
    // The language is global to the process, so the test sets its starting point and returns to
    // English at the end. It uses only non-fatal checks, so a failure cannot skip that return and
    // leave Japanese to later tests.
    AppLocalizations::load(LocaleId::fromName(QStringLiteral("en")));
    auto current = std::make_shared<cells::Cell<GroupsState>>(QStringLiteral("currentGroups"));
    auto groups = std::make_shared<cells::Cell<cells::Shared<QList<Group>>>>(QStringLiteral("groups"), cells::share(QList<Group>{}));
    auto profile = std::make_shared<cells::Cell<std::optional<Profile>>>(QStringLiteral("profile"));
    auto status = std::make_shared<cells::Cell<SubscriptionStatus>>(QStringLiteral("status"));
    auto profiles = std::make_shared<cells::Cell<cells::Shared<QList<Profile>>>>(QStringLiteral("profiles"), cells::share(QList<Profile>{}));
    ProxySelectorCells c{current, groups, profile, status, profiles,
                         [](QString, std::optional<QString>) { return std::make_shared<cells::Cell<std::optional<int>>>(QStringLiteral("delay")); },
                         []() { return std::optional<qint64>(); }};
    ProxySelectorCardModel model;
    model.bind(c);
    SubscribeInfo expired = SubscribeInfo::empty();
    // A moment long past, which makes the otherwise empty information count as an expired plan.
    expired.expiredAt = 1;
    status->set(subscriptionStatusFromInfo(expired));
    const QString english = appLocalizations().planExpired();
    EXPECT_EQ(model.text(), english);
    // A tap raises the alert (the card's own strip, then the window's bar);
    // both stay up until acted on.
    model.activate();
    EXPECT_EQ(model.alertText(), english);
    FakeClock clock;
    SnackBarModel bar;
    model.setMessenger([&bar]() -> Messenger * { return &bar; });
    model.activate();
    EXPECT_EQ(bar.text(), english);
    const QString buyEnglish = appLocalizations().buyPlan();

    AppLocalizations::load(LocaleId::fromName(QStringLiteral("ja")));
    // Gives the models one turn of the event loop to take up the new language before their texts
    // are read.
    QCoreApplication::processEvents();
    // Guards the checks that follow: if both languages had the same words, a text left in English
    // would pass unnoticed.
    EXPECT_NE(appLocalizations().planExpired(), english);
    EXPECT_EQ(model.text(), appLocalizations().planExpired());
    EXPECT_EQ(model.alertText(), appLocalizations().planExpired());
    EXPECT_TRUE(bar.shown());
    EXPECT_EQ(bar.text(), appLocalizations().planExpired());
    EXPECT_NE(appLocalizations().buyPlan(), buyEnglish);
    EXPECT_EQ(bar.actionLabel(), appLocalizations().buyPlan());
    AppLocalizations::load(LocaleId::fromName(QStringLiteral("en")));
    QCoreApplication::processEvents();
    EXPECT_EQ(model.text(), english);
    EXPECT_EQ(bar.text(), english);
}

// A proxy picked in the sheet's list is applied; the sheet then closes after
// the next turn unless the remote configuration keeps it open, and a closed
// sheet applies nothing.
TEST(ProxySelectorModels, SelectingAProxyAppliesItAndClosesByTheRule)
{
    for (const auto &[closeOnSelect, closes] : {std::pair<std::optional<qint64>, bool>{std::nullopt, true}, {0, false}}) {
        // Each pass needs a new sheet, since a closed one applies no further choice.
        ProxySelectorSheetModel sheet;
        QStringList applied;
        ProxySelectorSheetModel::Seams seams;
        seams.selectProxy = [&applied](QString group, QString proxy) { applied << group + QLatin1Char('/') + proxy; };
        seams.closeOnSelect = [value = closeOnSelect]() { return value; };
        sheet.setSeams(seams);
        int closeRequests = 0;
        QObject::connect(&sheet, &ProxySelectorSheetModel::closeRequested, [&closeRequests]() { ++closeRequests; });
        sheet.selectProxy(QStringLiteral("Pick"), QStringLiteral("a"));
        // The choice is applied within the call itself; only the closing waits for the event loop.
        EXPECT_EQ(applied, QStringList{QStringLiteral("Pick/a")});
        EXPECT_EQ(closeRequests, 0) << "not in the same turn";
        QCoreApplication::processEvents();
        EXPECT_EQ(closeRequests, closes ? 1 : 0);
        // Closes the sheet in both passes, including the one where the value 0 kept it open. The
        // second choice must then leave the list at its single entry.
        sheet.close();
        sheet.selectProxy(QStringLiteral("Pick"), QStringLiteral("b"));
        EXPECT_EQ(applied.size(), 1);
    }
}
