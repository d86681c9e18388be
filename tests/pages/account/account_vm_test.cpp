// The account page over the hand-settled fake panel: the first load by the
// cells' state, forced and silent refreshes and their failures, a lost
// session, the logout sequence, the top-up sheet's result, the plan detail
// shortcut, the help entries' openers and links.
#include "foundation/async.h"
#include "foundation/errors.h"
#include "l10n/l10n.h"
#include "pages/account/account_vm.h"
#include "pages/store/content_services.h"
#include "providers/actions/ui_actions.h"
#include "support/fake_clock.h"
#include "support/panel/fake_panel_api.h"
#include "support/panel/recording_seams.h"
#include "support/test_util.h"
#include "pagekit/panelkit/page_openers.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>

namespace {

// The condition never holds, so the wait runs to its limit of 10 and pending coroutines and queued
// events get their turn. Use it after starting or completing an operation, before checking what
// the view model made of it.
void accountSettle() { testutil::waitUntil([] { return false; }, 10); }

// Reports tray updates through note and drops log lines. note must be set before the first
// updateTray, because calling an empty std::function throws.
struct LoggingAppCore final : AppCore {
    std::function<void(const QString &)> note;
    void updateTray() override { note(QStringLiteral("tray")); }
    void log(const QString &) override {}
    std::optional<QString> saveFile(const QString &, const QByteArray &) override { return std::nullopt; }
};

// The hooks write into this fixture's members, so a test reads what the view model asked for
// without any real page or dialog. Each test builds its AccountVM as a local from hooks, after
// SetUp has filled them, and it is gone before the members those hooks capture through this.
class AccountPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The openers and the ticket counters are process-wide, so values left by an earlier test
        // would otherwise decide the entries and badges seen here.
        PageOpeners::clear();
        TicketUnreadState::instance().reset();
        hooks.toLoginRoute = [this]() {
            steps << QStringLiteral("login");
            return true;
        };
        // The answer is read through this when the question is asked, so a test can refuse one
        // logout and accept the next by changing confirmAnswer in between.
        hooks.confirmLogout = [this]() -> QCoro::Task<bool> { co_return confirmAnswer; };
        // The top-up stays open until the test completes topUpResult, which leaves room to change
        // the cells while it is pending.
        hooks.openTopUp = [this](QObject *) -> QCoro::Task<bool> { co_return co_await topUpResult; };
        hooks.openPlanDetail = [this](QObject *, PlanDetail plan) { openedPlans << plan.id; };
        hooks.openResetPurchase = [](QObject *, qint64) {};
        hooks.showLoading = [this](QObject *) { ++loadingShown; };
        hooks.closeLoading = [this]() { ++loadingClosed; };
        // Only the file name of the page is kept, so the checks do not depend on the resource path
        // in front of it.
        hooks.openSheet = [this](QObject *, QUrl page, double width) { sheets << qMakePair(page.fileName(), width); };
    }
    // Openers registered in a test body may capture its locals by reference. Those locals are gone
    // by now, so the openers must go before anything can call them.
    void TearDown() override { PageOpeners::clear(); }

    void fillCells()
    {
        // Amounts are in hundredths: 250 is shown as ¥2.50 and the commission of 1000 as ¥10.00.
        fake.setUserInfoJsonText(QStringLiteral(R"({"email": "jane@example.com", "balance": 250, "commission_balance": 1000})"));
        fake.setSubscribeInfoJsonText(QStringLiteral(R"({"plan_id": 3, "plan": {"id": 3, "name": "Pro"}, "u": 0, "d": 0, "transfer_enable": 1073741824})"));
    }

    // Declared first, so the clock exists before the panel and the seams are built and is
    // destroyed after them.
    FakeClock clock;
    FakePanelApi fake;
    RecordingSeams seams;
    AccountHooks hooks;
    QStringList steps;
    bool confirmAnswer = true;
    Promise<bool> topUpResult;
    QList<qint64> openedPlans;
    int loadingShown = 0;
    int loadingClosed = 0;
    QList<QPair<QString, double>> sheets;
};

} // namespace

TEST_F(AccountPage, FilledCellsShowContentAtOnceAndRefreshSilentlyOnce)
{
    fillCells();
    AccountVM vm(&fake, nullptr, hooks);
    vm.start();
    // Checked before any settling: with both cells filled, start() has to reach the content
    // synchronously, without a loading view in between.
    EXPECT_EQ(vm.view(), AccountVM::Content);
    EXPECT_EQ(vm.emailText(), QStringLiteral("jane@example.com"));
    EXPECT_EQ(vm.balanceText(), QStringLiteral("¥2.50"));
    EXPECT_EQ(vm.commissionText(), appLocalizations().commissionBalance() + QStringLiteral(" ¥10.00"));
    accountSettle();
    ASSERT_EQ(fake.callCount(QStringLiteral("refreshPanelDataSilently")), 1);
    // This argument list marks the silent refresh; a start with empty cells sends true, true,
    // false, false instead.
    EXPECT_EQ(fake.args(QStringLiteral("refreshPanelDataSilently")), (QVariantList{false, false, false, true}));
    // A silent failure shows nothing.
    ASSERT_TRUE(fake.fail(QStringLiteral("refreshPanelDataSilently"), QStringLiteral("SocketException: down")));
    accountSettle();
    EXPECT_EQ(vm.view(), AccountVM::Content);
    EXPECT_TRUE(seams.messenger.shown.isEmpty());
    // The subscription status follows the shown record.
    EXPECT_GE(fake.callCount(QStringLiteral("syncSubscriptionStatus")), 1);
}

TEST_F(AccountPage, ForcedRefreshLeavingACellEmptyFailsOnlyWhenNothingIsShown)
{
    AccountVM vm(&fake, nullptr, hooks);
    vm.start();
    // Both cells are empty, so there is nothing to show and start() goes to the loading view at
    // once.
    EXPECT_EQ(vm.view(), AccountVM::Loading);
    accountSettle();
    EXPECT_EQ(fake.args(QStringLiteral("refreshPanelDataSilently")), (QVariantList{true, true, false, false}));
    // The refresh succeeds but the fake fills no cell. Success alone is therefore not enough: the
    // records are still missing and the load ends as an error.
    ASSERT_TRUE(fake.completeVoid(QStringLiteral("refreshPanelDataSilently")));
    accountSettle();
    EXPECT_EQ(vm.view(), AccountVM::Error);
    EXPECT_EQ(vm.errorMessageText(), appLocalizations().checkError());

    // A record delivered by the cell leaves the error view.
    fillCells();
    // No settling is needed here, because the view model reacts to the cells directly and not
    // through a refresh.
    EXPECT_EQ(vm.view(), AccountVM::Content);

    // A forced refresh that leaves a cell empty keeps the content and says nothing.
    vm.refresh();
    accountSettle();
    // Asking for a refresh by hand shows the loading view even though a record is already held.
    EXPECT_EQ(vm.view(), AccountVM::Loading);
    // Only the subscription cell is emptied; the user cell keeps its value. One missing cell is
    // enough to make the refresh incomplete, yet the record shown earlier brings the content back.
    fake.subscribeInfo()->set(std::nullopt);
    ASSERT_TRUE(fake.completeVoid(QStringLiteral("refreshPanelDataSilently")));
    accountSettle();
    EXPECT_EQ(vm.view(), AccountVM::Content);
    EXPECT_FALSE(vm.errorMessage());
}

TEST_F(AccountPage, ALoadEndingBeforeTheNextFrameIsNotUndoneByTheLoadingMark)
{
    // Frames held by the test: the deferred updates run when it says so.
    QList<std::function<void()>> frame;
    // With the callbacks collected here, the load can end while updates deferred by start() are
    // still waiting, an order that real frames would produce only by chance.
    ThemeAction::setAfterNextFrame([&frame](std::function<void()> fn) { frame.append(std::move(fn)); });
    AccountVM vm(&fake, nullptr, hooks);
    vm.start();
    accountSettle();
    ASSERT_TRUE(fake.completeVoid(QStringLiteral("refreshPanelDataSilently")));
    accountSettle();
    EXPECT_EQ(vm.view(), AccountVM::Error);
    fillCells();
    EXPECT_EQ(vm.view(), AccountVM::Content);
    // The list is emptied by std::exchange before the loop, so a callback that defers another one
    // appends to the fresh list and does not disturb the iteration. A late loading mark run here
    // must not replace the content.
    for (const auto &fn : std::exchange(frame, {}))
        fn();
    EXPECT_EQ(vm.view(), AccountVM::Content);
    // The installed function refers to the local list, so it has to be removed before that list
    // goes out of scope.
    ThemeAction::setAfterNextFrame({});
}

TEST_F(AccountPage, FailuresShowNetworkTextsAndALostSessionGoesToSignIn)
{
    AccountVM vm(&fake, nullptr, hooks);
    vm.start();
    accountSettle();
    // The time-out is recognised by its exception type, while the next two failures carry their
    // meaning in the message text.
    ASSERT_TRUE(fake.failWith(QStringLiteral("refreshPanelDataSilently"), std::make_exception_ptr(TimeoutException(QStringLiteral("panel")))));
    accountSettle();
    EXPECT_EQ(vm.errorMessageText(), appLocalizations().networkConnectionTimeout());

    vm.refresh();
    accountSettle();
    ASSERT_TRUE(fake.fail(QStringLiteral("refreshPanelDataSilently"), QStringLiteral("Exception: SocketException: refused")));
    accountSettle();
    EXPECT_EQ(vm.errorMessageText(), appLocalizations().networkConnectionFailed());

    vm.refresh();
    accountSettle();
    // The 401 text is treated as a lost session rather than a failure to display, so the view
    // model asks the panel to navigate to sign-in exactly once.
    ASSERT_TRUE(fake.fail(QStringLiteral("refreshPanelDataSilently"), QStringLiteral("HTTP 401 Unauthenticated")));
    accountSettle();
    EXPECT_EQ(fake.callCount(QStringLiteral("navigateToLoginAfterSessionExpired")), 1);
    // No error view for a lost session: the page waits for the sign-in route.
    EXPECT_EQ(vm.view(), AccountVM::Loading);
}

// The error view's text is read in the language of the moment: the app's
// own texts follow a language change, the server's words stay as they are.
TEST_F(AccountPage, TheFailureFollowsALanguageChange)
{
    using Text = QString (*)(const AppLocalizations &);
    // One kind of failure with the text expected for it. The text is a function of the
    // localizations, so the same case can be evaluated before and after the switch.
    struct Case {
        const char *name;
        std::exception_ptr failure; // none: the refresh leaves the records missing
        Text expected;
        // Whether the text should differ between English and Japanese; false for the server's own
        // words, which lose just their "Exception: " prefix.
        bool translated;
    };
    const Case cases[] = {
        {"timeout", std::make_exception_ptr(TimeoutException(QStringLiteral("panel"))),
         [](const AppLocalizations &t) { return t.networkConnectionTimeout(); }, true},
        {"refused", std::make_exception_ptr(HttpError(HttpError::Kind::connectionError)),
         [](const AppLocalizations &t) { return t.networkConnectionFailed(); }, true},
        {"socket marker", std::make_exception_ptr(MessageException(QStringLiteral("Exception: SocketException: refused"))),
         [](const AppLocalizations &t) { return t.networkConnectionFailed(); }, true},
        {"missing records", nullptr, [](const AppLocalizations &t) { return t.checkError(); }, true},
        {"server text", std::make_exception_ptr(MessageException(QStringLiteral("Exception: Plan gone"))),
         [](const AppLocalizations &) { return QStringLiteral("Plan gone"); }, false},
    };
    // The fake panel is shared by the cases, but its cells stay empty throughout, so every new
    // view model starts without a record and ends in the error view.
    for (const Case &c : cases) {
        // The previous case left Japanese loaded, and the first reading has to be English again.
        AppLocalizations::load(LocaleId::fromName(QStringLiteral("en")));
        AccountVM vm(&fake, nullptr, hooks);
        vm.start();
        accountSettle();
        const QString op = QStringLiteral("refreshPanelDataSilently");
        ASSERT_TRUE(c.failure ? fake.failWith(op, c.failure) : fake.completeVoid(op)) << c.name;
        accountSettle();
        EXPECT_EQ(vm.view(), AccountVM::Error) << c.name;
        const QString english = vm.errorMessageText();
        EXPECT_EQ(english, c.expected(appLocalizations())) << c.name;

        // Created after the error has settled, so the signals counted are those that follow the
        // language change.
        QSignalSpy announced(&vm, &AccountVM::stateChanged);
        AppLocalizations::load(LocaleId::fromName(QStringLiteral("ja")));
        QCoreApplication::processEvents();
        EXPECT_GE(announced.count(), 1) << c.name;
        // Tests the case itself: if the two catalogues held the same text, the next check would
        // pass even with a stale message. For the server text both sides are "Plan gone", so the
        // comparison is false, as translated says.
        EXPECT_EQ(c.expected(appLocalizations()) != english, c.translated) << c.name;
        EXPECT_EQ(vm.errorMessageText(), c.expected(appLocalizations())) << c.name;
    }
    // The loaded language is process-wide, so later tests would otherwise run in Japanese.
    AppLocalizations::load(LocaleId::fromName(QStringLiteral("en")));
}

TEST_F(AccountPage, LogoutRunsItsStepsInOrderAfterYes)
{
    fillCells();
    LoggingAppCore core;
    // Each step is joined with the latest panel call, which puts hooks and panel calls on one
    // timeline: "tray<clearSubscriptionProfile" means the tray was updated when that call was the
    // latest one.
    core.note = [this](const QString &step) { steps << step + QLatin1Char('<') + fake.calls().last(); };
    appSeams().appCore = &core;
    // A value other than -1 makes the reset during logout a real change that the listener can see.
    TicketUnreadState::instance().pendingOrderCount->set(4);
    auto watch = TicketUnreadState::instance().pendingOrderCount->listen([this](int count) {
        if (count == -1)
            steps << QStringLiteral("reset<") + fake.calls().last();
    });
    AccountVM vm(&fake, nullptr, hooks);
    vm.start();
    accountSettle();
    // Drops the calls made by the first load, so the counts and the order below belong to the
    // logout alone.
    fake.clearCalls();

    // A refusal must leave no trace: no step is recorded and the local session is not cleared.
    confirmAnswer = false;
    vm.logout();
    accountSettle();
    EXPECT_TRUE(steps.isEmpty());
    EXPECT_EQ(fake.callCount(QStringLiteral("clearLocalPanelSession")), 0);

    confirmAnswer = true;
    vm.logout();
    accountSettle();
    // The expected order is session cleared, counters reset, subscription profile cleared, tray
    // updated, then the sign-in route. Moving a step changes either the list or the call named
    // after "<".
    EXPECT_EQ(steps, (QStringList{QStringLiteral("reset<clearLocalPanelSession"), QStringLiteral("tray<clearSubscriptionProfile"),
                                  QStringLiteral("login")}));
    QStringList sessionCalls = fake.calls();
    sessionCalls.removeIf([](const QString &op) { return !op.startsWith(QLatin1String("clear")); });
    EXPECT_EQ(sessionCalls, (QStringList{QStringLiteral("clearLocalPanelSession"), QStringLiteral("clearSubscriptionProfile")}));
    // core is a local of this test, so the shared seam must stop pointing at it before it is
    // destroyed.
    appSeams().appCore = &seams.appCore;
}

TEST_F(AccountPage, TopUpClosedWithTrueTakesTheCellsRecords)
{
    fillCells();
    AccountVM vm(&fake, nullptr, hooks);
    vm.start();
    // The hook now waits on topUpResult, so everything up to its completion happens while the
    // top-up is open.
    vm.openTopUp(nullptr);
    accountSettle();
    fake.setUserInfoJsonText(QStringLiteral(R"({"email": "jane@example.com", "balance": 1250})"));
    EXPECT_EQ(vm.balanceText(), QStringLiteral("¥12.50"));
    // A cell cleared meanwhile keeps the shown record.
    fake.userInfo()->set(std::nullopt);
    // The user cell is empty at this point, so taking the cells' records blindly would lose the
    // balance. 1250 has to stay on show as ¥12.50.
    topUpResult.complete(true);
    accountSettle();
    EXPECT_EQ(vm.balanceText(), QStringLiteral("¥12.50"));
    EXPECT_EQ(vm.view(), AccountVM::Content);
}

TEST_F(AccountPage, PlanDetailShortcut)
{
    fake.setUserInfoJsonText(QStringLiteral(R"({"email": "jane@example.com"})"));
    // The expiry is in seconds, hence the division by 1000; 3 * 86400 adds three days. Counting
    // from the fake clock keeps the card's action at "renew" whatever the real date is.
    const qint64 soon = clock.nowMs() / 1000 + 3 * 86400;
    fake.setSubscribeInfoJsonText(QStringLiteral(R"({"plan_id": 3, "plan": {"id": 3, "name": "Pro"}, "expired_at": %1})").arg(soon));
    AccountVM vm(&fake, nullptr, hooks);
    vm.start();
    ASSERT_EQ(vm.card().value(QStringLiteral("action")).toString(), QStringLiteral("renew"));

    vm.renew(nullptr);
    accountSettle();
    EXPECT_EQ(loadingShown, 1);
    ASSERT_TRUE(fake.completeJsonText(QStringLiteral("fetchPlanDetail"), QStringLiteral(R"({"id": 3, "name": "Pro"})")));
    accountSettle();
    EXPECT_EQ(loadingClosed, 1);
    EXPECT_EQ(openedPlans, QList<qint64>{3});

    // No answer within 30 s: the dialog closes and the time-out is reported.
    vm.renew(nullptr);
    accountSettle();
    // The request is left unanswered and the clock moves one millisecond past the limit, so the
    // time-out fires without a real wait.
    clock.advance(AccountVM::kPlanDetailTimeoutMs + 1);
    accountSettle();
    // One close for each attempt so far: the time-out path has to close the loading dialog just as
    // the answered one did.
    EXPECT_EQ(loadingClosed, 2);
    ASSERT_FALSE(seams.messenger.shown.isEmpty());
    EXPECT_EQ(seams.messenger.shown.last().text,
              appLocalizations().gettingPlanInfoFailed() + QStringLiteral(": ") + appLocalizations().requestTimeout());

    // A plan that no longer exists: the plans tab and the redirect message.
    vm.renew(nullptr);
    accountSettle();
    // The timed-out attempt's request was never answered, so the new request is the second one
    // open and is picked with index 1.
    ASSERT_TRUE(fake.fail(QStringLiteral("fetchPlanDetail"), QStringLiteral("订阅计划不存在"), 1));
    accountSettle();
    EXPECT_EQ(seams.navigator.pages, QList<PageLabel>{PageLabel::plans});
    EXPECT_EQ(seams.messenger.shown.last().text, appLocalizations().planNotExistRedirectToPlans());
}

TEST_F(AccountPage, EntriesOpenTheirPagesAndTicketsClearTheUnreadMarkFirst)
{
    fillCells();
    AccountVM vm(&fake, nullptr, hooks);
    vm.start();
    // Starts as true, so the check below also fails if the opener is never run.
    bool unreadWhenOpened = true;
    QStringList opened;
    PageOpeners::registerOpener(QStringLiteral("tickets"), [&](QObject *) {
        unreadWhenOpened = TicketUnreadState::instance().hasUnread->value();
        opened << QStringLiteral("tickets");
    });
    PageOpeners::registerOpener(QStringLiteral("invite_code"), [&](QObject *) { opened << QStringLiteral("invite_code"); });
    TicketUnreadState::instance().hasUnread->set(true);
    EXPECT_TRUE(vm.ticketsDot());
    vm.openEntry(QStringLiteral("tickets"), nullptr);
    EXPECT_FALSE(unreadWhenOpened);
    EXPECT_FALSE(vm.ticketsDot());
    // The entry key and the opener's name differ: "invite" is opened through "invite_code".
    vm.openEntry(QStringLiteral("invite"), nullptr);
    EXPECT_EQ(opened, (QStringList{QStringLiteral("tickets"), QStringLiteral("invite_code")}));

    // Pages nobody registered open the pending page; tools in a 350 sheet.
    vm.openEntry(QStringLiteral("traffic_detail"), nullptr);
    vm.openEntry(QStringLiteral("tools"), nullptr);
    // Exactly two, which also shows that the entries with a registered opener did not open a sheet
    // as well.
    ASSERT_EQ(sheets.size(), 2);
    EXPECT_EQ(sheets.at(0), qMakePair(QStringLiteral("PendingRoutePage.qml"), 450.0));
    EXPECT_EQ(sheets.at(1), qMakePair(QStringLiteral("ToolsView.qml"), 350.0));

    // Badges follow the shared counters.
    TicketUnreadState::instance().pendingOrderCount->set(100);
    TicketUnreadState::instance().openTicketCount->set(3);
    TicketUnreadState::instance().hasUnread->set(true);
    EXPECT_EQ(vm.ordersPill(), QStringLiteral("99+"));
    EXPECT_EQ(vm.ticketsPill(), QStringLiteral("3"));
    // The unread mark is set, but the count already shows in the pill, so the dot gives way to it.
    EXPECT_FALSE(vm.ticketsDot());
}

TEST_F(AccountPage, WebsiteAndGroupLinks)
{
    AccountVM vm(&fake, nullptr, hooks);
    // Runs one launch to its end and returns the message it showed, or an empty string if there
    // was none. The message is taken out of the list, so it cannot be mistaken for the result of
    // the next run.
    auto run = [&](const char *kind) {
        auto done = std::make_shared<bool>(false);
        // The coroutine gets its values as parameters, which are copied into its frame. Captures
        // would live in the temporary lambda, which is gone once this statement ends, while the
        // coroutine may still be suspended.
        fireAndForget([](AccountVM *v, QString k, std::shared_ptr<bool> d) -> QCoro::Task<> {
            co_await v->launchUrl(k);
            *d = true;
        }(&vm, QString::fromUtf8(kind), done));
        testutil::waitUntil([done] { return *done; });
        return seams.messenger.shown.isEmpty() ? QString() : seams.messenger.shown.takeLast().text;
    };
    EXPECT_EQ(run("website"), appLocalizations().cannotGetConfigError());
    // The J delimiter is needed because the text contains a closing parenthesis followed by a
    // quote, which would end a plain raw string. There is no host_source here, so the website has
    // no address at all, while the group has one whose scheme is refused.
    fake.setRemoteConfigJsonText(QStringLiteral(R"J({"Customer": "javascript:alert(1)"})J"));
    EXPECT_EQ(run("website"), appLocalizations().cannotGetOfficialWebsiteUrl());
    EXPECT_EQ(run("group"), appLocalizations().unableToOpenLink());
    fake.setRemoteConfigJsonText(QStringLiteral(R"({"host_source": "file:///etc/passwd", "Customer": "https://t.me/group"})"));
    EXPECT_EQ(run("website"), appLocalizations().unableToOpenLink());
    EXPECT_EQ(run("group"), QString());
    // The list covers all the runs above, so it also proves that the javascript and file addresses
    // never reached the opener.
    EXPECT_EQ(seams.urlOpener.opened, QList<QUrl>{QUrl(QStringLiteral("https://t.me/group"))});
}

TEST_F(AccountPage, TheNarrowSettingsRowJoinsToolsAndSettingsAsTheLanguageWritesWords)
{
    fillCells();
    AccountVM vm(&fake, nullptr, hooks);
    vm.setMobile(true);
    vm.start();
    // Reads the rows afresh on each call, so one view model serves all the languages; an empty
    // string means there is no such row.
    const auto settingsLabel = [&vm]() {
        for (const QVariant &row : vm.entryRows())
            if (row.toMap().value(QStringLiteral("key")).toString() == QLatin1String("tools"))
                return row.toMap().value(QStringLiteral("label")).toString();
        return QString();
    };
    // English and Russian separate the two words with a space, Chinese and Japanese join them
    // directly.
    const struct {
        const char *locale;
        const char *label;
    } cases[] = {{"en", "Tools Settings"}, {"ru", "Инструменты Настройки"}, {"zh_CN", "工具设置"}, {"ja", "ツール設定"}};
    for (const auto &c : cases) {
        AppLocalizations::load(LocaleId::fromName(QString::fromLatin1(c.locale)));
        const auto &l = appLocalizations();
        const QString expected = QString::fromUtf8(c.label);
        // the catalogue's own words, with or without the space
        EXPECT_TRUE(expected.startsWith(l.tools()) && expected.endsWith(l.settings())) << c.locale;
        EXPECT_EQ(settingsLabel(), expected) << c.locale;
    }
    AppLocalizations::load(LocaleId::fromName(QStringLiteral("en")));
}

// The plan chip names a subscription without a plan name in the language
// shown now, re-announced after a switch; the panel's own name stays as sent.
TEST_F(AccountPage, ThePlanChipNamesAnUnnamedPlanInTheCurrentLanguage)
{
    AppLocalizations::load(LocaleId::fromName(QStringLiteral("en")));
    fake.setUserInfoJsonText(QStringLiteral(R"({"email": "jane@example.com"})"));
    // Neither plan_id nor plan is present, so the chip has to fall back to the localized name.
    fake.setSubscribeInfoJsonText(QStringLiteral(R"({"u": 0, "d": 0, "transfer_enable": 1073741824})"));
    AccountVM vm(&fake, nullptr, hooks);
    vm.start();
    const auto chip = [&vm] { return vm.card().value(QStringLiteral("planName")).toString(); };
    const QString english = appLocalizations().unknownPlanName();
    EXPECT_EQ(chip(), english);

    QSignalSpy announced(&vm, &AccountVM::stateChanged);
    AppLocalizations::load(LocaleId::fromName(QStringLiteral("ja")));
    QCoreApplication::processEvents();
    const QString japanese = appLocalizations().unknownPlanName();
    // Without a difference between the two languages, the check of the chip below would prove
    // nothing.
    EXPECT_NE(japanese, english);
    EXPECT_GE(announced.count(), 1);
    EXPECT_EQ(chip(), japanese);

    fillCells();
    EXPECT_EQ(chip(), QStringLiteral("Pro"));
    // The second switch shows that a name sent by the panel is not translated, and it also
    // restores the process-wide language.
    AppLocalizations::load(LocaleId::fromName(QStringLiteral("en")));
    QCoreApplication::processEvents();
    EXPECT_EQ(chip(), QStringLiteral("Pro"));
}
