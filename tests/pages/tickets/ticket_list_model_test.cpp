// The ticket list's model over the hand-settled fake panel and a fake clock:
// the 15-s poll's start and stop rules, the shared 2-s guard of create and
// close, the new-reply dots, the refusals of create and close, overlapping
// loads, the error text and the rows under QAbstractItemModelTester.
#include "pages/tickets/ticket_list_model.h"
#include "providers/ticket_unread_state.h"
#include "support/fake_clock.h"
#include "support/panel/fake_panel_api.h"
#include "support/panel/recording_seams.h"
#include "support/test_util.h"

#include "foundation/async.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// The condition never holds, so the wait runs to its limit instead of ending early. Tests call
// this between an action and its check, to let work that is already queued run; the false result
// is expected and dropped.
void settleList() { testutil::waitUntil([] { return false; }, 5); }

// The operation name under which the fake panel counts, answers and fails list requests.
const QString kListFetch = QStringLiteral("fetchTickets");

// Ticket 1 open with a reply from the service side, 2 closed, 3 open.
const QString kList = QStringLiteral(R"([
    {"id": 1, "subject": "Slow nodes", "level": 2, "status": 0, "reply_status": 1, "created_at": 1700000000,
     "message": [{"message": "Hello"}, {"message": "We are looking into it"}]},
    {"id": 2, "subject": "Refund", "level": 3, "status": 5, "reply_status": 0, "created_at": 0},
    {"id": 3, "subject": "Login", "level": 1, "status": 0, "reply_status": 0, "created_at": 1700000000000}])");
// The same tickets as in kList, but ticket 1 has reply_status 0. The ids and the open count of 2
// stay equal, so a difference seen after loading this list comes from the reply flag.
const QString kAnswered = QStringLiteral(R"([
    {"id": 1, "subject": "Slow nodes", "level": 2, "status": 0, "reply_status": 0, "created_at": 1700000000},
    {"id": 2, "subject": "Refund", "level": 3, "status": 5, "reply_status": 0, "created_at": 0},
    {"id": 3, "subject": "Login", "level": 1, "status": 0, "reply_status": 0, "created_at": 1700000000000}])");

// Each test starts a request through the model, lets it reach the fake panel, then answers or
// fails it by hand. Nothing is answered on its own, so a test can look at the state while a
// request is still open. The clock, panel and seams are declared before the model and therefore
// outlive it; the model keeps a plain pointer to the panel.
class TicketList : public ::testing::Test {
protected:
    FakeClock clock;
    FakePanelApi api;
    RecordingSeams seams;
    QList<qint64> opened;
    // Stands for an open conversation: completing it is how a test closes the detail page.
    std::shared_ptr<Promise<void>> detailClosed = std::make_shared<Promise<void>>();
    std::unique_ptr<TicketListModel> model = std::make_unique<TicketListModel>(
        &api,
        [this](qint64 id, QObject *) -> QCoro::Task<> {
            opened.append(id);
            // The copy lives in the coroutine frame and keeps the promise alive while the opener
            // is suspended on it. After that point the coroutine uses nothing else of the fixture.
            const std::shared_ptr<Promise<void>> closed = detailClosed;
            co_await *closed;
        });
    // Checks the row model each time it signals a change and aborts the run on a broken model
    // rule. It is declared after the model, so it is destroyed before the rows it watches.
    QAbstractItemModelTester tester{model->rows(), QAbstractItemModelTester::FailureReportingMode::Fatal};

    // The unread state is one instance for the whole process, so values from an earlier test would
    // otherwise leak into this one.
    void SetUp() override { TicketUnreadState::instance().reset(); }

    // The first settle lets start() issue its request; without it there may be nothing to answer
    // yet. The second lets the model take in the answer. A failed ASSERT leaves only this helper,
    // and the calling test goes on.
    void load(const QString &list)
    {
        model->start();
        settleList();
        ASSERT_TRUE(api.completeJsonText(kListFetch, list));
        settleList();
    }
    // Counts answered and open requests together; pendingCount gives only the open ones.
    int fetches() const { return api.callCount(kListFetch); }
    QList<qint64> ids() const
    {
        QList<qint64> out;
        for (const Ticket &t : model->tickets())
            out.append(t.id);
        return out;
    }
};

} // namespace

TEST_F(TicketList, FirstLoadShowsTheListFeedsTheUnreadStateAndPolls)
{
    // A new model counts as loading even before start() is called.
    EXPECT_TRUE(model->loading());
    load(kList);
    EXPECT_FALSE(model->loading());
    EXPECT_FALSE(model->hasError());
    EXPECT_EQ(ids(), (QList<qint64>{1, 2, 3}));
    EXPECT_EQ(model->newReplyIds(), (QSet<qint64>{1}));
    EXPECT_TRUE(TicketUnreadState::instance().hasUnread->value());
    // Tickets 1 and 3 have status 0 and count as open; ticket 2 with status 5 does not.
    EXPECT_EQ(TicketUnreadState::instance().openTicketCount->value(), 2);
    // Loading tickets supplies no order count, so it still reads -1.
    EXPECT_EQ(TicketUnreadState::instance().pendingOrderCount->value(), -1);
    EXPECT_TRUE(model->pollRunning());

    TicketRows *rows = model->rows();
    const QModelIndex first = rows->index(0);
    EXPECT_EQ(first.data(TicketRows::PriorityText).toString(), QStringLiteral("Priority:High"));
    // Levels 2 and 1 give tints 2 and 1, while the unknown level 3 falls back to 0.
    EXPECT_EQ(first.data(TicketRows::Tint).toInt(), 2);
    // The text comes from the last of the two messages, not the first.
    EXPECT_EQ(first.data(TicketRows::LastMessage).toString(), QStringLiteral("We are looking into it"));
    EXPECT_TRUE(first.data(TicketRows::NewReply).toBool());
    EXPECT_TRUE(first.data(TicketRows::IsOpen).toBool());
    // An unknown level and status: "Unknown" on the primary strip, a chip and no close button.
    const QModelIndex second = rows->index(1);
    EXPECT_EQ(second.data(TicketRows::PriorityText).toString(), QStringLiteral("Priority:Unknown"));
    EXPECT_EQ(second.data(TicketRows::Tint).toInt(), 0);
    EXPECT_EQ(second.data(TicketRows::StatusText).toString(), QStringLiteral("Unknown"));
    EXPECT_FALSE(second.data(TicketRows::IsOpen).toBool());
    // Ticket 2 has no message array at all, which reads as an empty text.
    EXPECT_EQ(second.data(TicketRows::LastMessage).toString(), QString());
    // Seconds and milliseconds read alike.
    EXPECT_EQ(rows->index(2).data(TicketRows::CreatedText), first.data(TicketRows::CreatedText));
    EXPECT_EQ(rows->index(2).data(TicketRows::Tint).toInt(), 1);
}

TEST_F(TicketList, EmptyFirstListStillPollsEvery15Seconds)
{
    load(QStringLiteral("[]"));
    // An empty list is a successful load and not an error, so it starts the poll just as a filled
    // one does.
    EXPECT_TRUE(model->empty());
    EXPECT_TRUE(model->pollRunning());
    // 14,999 ms is one short of the interval; the single millisecond below reaches 15,000 and
    // triggers the second request.
    clock.advance(14'999);
    EXPECT_EQ(fetches(), 1);
    clock.advance(1);
    settleList();
    EXPECT_EQ(fetches(), 2);
    EXPECT_TRUE(model->silentPollInFlight());
    // No tick starts a second silent reload while one is in flight.
    clock.advance(15'000);
    // The clock now stands at 30,000 ms, so a second tick was due, yet the count stays at 2
    // because the first silent request is still open.
    EXPECT_EQ(fetches(), 2);
    ASSERT_TRUE(api.completeJsonText(kListFetch, kList));
    settleList();
    EXPECT_EQ(ids(), (QList<qint64>{1, 2, 3}));
    EXPECT_FALSE(model->loading());
    EXPECT_FALSE(model->refreshing());
}

TEST_F(TicketList, PollFollowsTheApplicationState)
{
    struct Case {
        const char *name;
        QString firstList; // empty: the first load fails
        Qt::ApplicationState leave;
        bool stoppedByLeaving;
        // Matters only when leaving stopped the poll. In the hidden case the poll never stopped,
        // so the value has no effect there.
        bool restartedOnResume;
    };
    const QList<Case> cases = {
        {"inactive stops, resume with tickets restarts", kList, Qt::ApplicationInactive, true, true},
        {"suspended stops, resume with tickets restarts", kList, Qt::ApplicationSuspended, true, true},
        {"hidden changes nothing", kList, Qt::ApplicationHidden, false, true},
        {"resume with an empty list does not restart", QStringLiteral("[]"), Qt::ApplicationInactive, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the calls of the previous case, so the answer below goes to this page's own
        // request. The fixture's model is never started in this test.
        api.reset();
        // No case taps a ticket, so an empty opener is enough.
        TicketListModel page(&api, TicketListModel::DetailOpener{});
        page.start();
        settleList();
        ASSERT_TRUE(api.completeJsonText(kListFetch, c.firstList));
        settleList();
        ASSERT_TRUE(page.pollRunning());
        page.applicationStateChanged(c.leave);
        EXPECT_EQ(page.pollRunning(), !c.stoppedByLeaving);
        page.applicationStateChanged(Qt::ApplicationActive);
        // With "[]" after inactive the poll was stopped and is not restarted, so false is
        // expected. After hidden the first half is already true.
        EXPECT_EQ(page.pollRunning(), !c.stoppedByLeaving || c.restartedOnResume);
        // In the first three cases the poll is running here, so this shows that dispose() stops
        // it.
        page.dispose();
        EXPECT_FALSE(page.pollRunning());
    }
}

TEST_F(TicketList, GoodRetryAfterAFailedFirstLoadPollsOnlyAfterAResume)
{
    model->start();
    settleList();
    // Both leading "Exception: " parts must be gone from the error text, not just the first.
    ASSERT_TRUE(api.fail(kListFetch, QStringLiteral("Exception: Exception: Failed to get ticket list")));
    settleList();
    EXPECT_TRUE(model->hasError());
    EXPECT_EQ(model->errorText(), QStringLiteral("Failed to get ticket list"));
    // Only a successful first load starts the poll by itself.
    EXPECT_FALSE(model->pollRunning());
    // Returning with the error showing starts nothing.
    model->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_FALSE(model->pollRunning());

    model->refresh();
    settleList();
    EXPECT_TRUE(model->refreshing());
    // The error is cleared as soon as the retry starts, before any answer arrives.
    EXPECT_FALSE(model->hasError());
    ASSERT_TRUE(api.completeJsonText(kListFetch, kList));
    settleList();
    EXPECT_EQ(ids().size(), 3);
    // A good refresh fills the list but leaves the poll off; the return to the active state
    // further down starts it, since there are tickets now.
    EXPECT_FALSE(model->pollRunning());
    // Long enough for two ticks of a running poll. The count of 2 is the failed load plus the
    // retry.
    clock.advance(30'000);
    EXPECT_EQ(fetches(), 2);
    model->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_TRUE(model->pollRunning());
    clock.advance(15'000);
    settleList();
    EXPECT_EQ(fetches(), 3);
}

TEST_F(TicketList, DotsStayUntilTappedWhileTheUnreadMarkFollowsTheLists)
{
    load(kList);
    // A silent reload where ticket 1 is answered keeps its dot; the mark follows the list.
    clock.advance(15'000);
    settleList();
    ASSERT_TRUE(api.completeJsonText(kListFetch, kAnswered));
    settleList();
    EXPECT_EQ(model->newReplyIds(), (QSet<qint64>{1}));
    // The mark is worked out from the newest list alone, whereas the dots are collected over
    // several lists and survive an answered one.
    EXPECT_FALSE(TicketUnreadState::instance().hasUnread->value());
    // So does a refresh.
    model->refresh();
    settleList();
    ASSERT_TRUE(api.completeJsonText(kListFetch, kAnswered));
    settleList();
    EXPECT_TRUE(model->rows()->index(0).data(TicketRows::NewReply).toBool());

    // A new reply on 1 again: the mark comes back; a tap clears the dot only.
    model->refresh();
    settleList();
    ASSERT_TRUE(api.completeJsonText(kListFetch, kList));
    settleList();
    EXPECT_TRUE(TicketUnreadState::instance().hasUnread->value());
    // The opener stays suspended on detailClosed, so the checks that follow see the state while
    // the conversation is still open.
    model->openTicket(1);
    settleList();
    EXPECT_EQ(opened, (QList<qint64>{1}));
    EXPECT_TRUE(model->newReplyIds().isEmpty());
    EXPECT_FALSE(model->rows()->index(0).data(TicketRows::NewReply).toBool());
    // The last list still has reply_status 1 for ticket 1, and a tap does not change what that
    // list said.
    EXPECT_TRUE(TicketUnreadState::instance().hasUnread->value());
    // The list reloads once the conversation closes, whatever its result.
    const int before = fetches();
    // Lets the opener coroutine finish, which is what the model waits for before it reloads.
    detailClosed->complete();
    settleList();
    EXPECT_EQ(fetches(), before + 1);
    // This reload shows as a refresh, unlike the silent one of the poll.
    EXPECT_TRUE(model->refreshing());
}

TEST_F(TicketList, CreateAndCloseShareTheTwoSecondGuardAlsoAfterACancelledDialog)
{
    load(kList);
    QSignalSpy dialogs(model.get(), &TicketListModel::createDialogRequested);
    QSignalSpy confirms(model.get(), &TicketListModel::closeConfirmRequested);

    model->createTicket();
    EXPECT_EQ(dialogs.count(), 1);
    EXPECT_TRUE(model->creating());
    // Cancelling ends the creating state but does not reset the guard, whose two seconds run from
    // createTicket().
    model->cancelCreate();
    EXPECT_FALSE(model->creating());
    // At 1,999 ms both actions are still ignored; one more millisecond makes 2,000 and lets the
    // close through.
    clock.advance(1'999);
    model->createTicket();
    model->closeTicket(3);
    EXPECT_EQ(dialogs.count(), 1);
    EXPECT_EQ(confirms.count(), 0);
    clock.advance(1);
    model->closeTicket(3);
    ASSERT_EQ(confirms.count(), 1);
    EXPECT_EQ(confirms.at(0).at(0).toLongLong(), 3);
    // A declined confirmation sends nothing and still spaces the next action.
    model->answerClose(3, false);
    // No time has passed since closeTicket(3), so this call is ignored even though the answer was
    // no.
    model->createTicket();
    EXPECT_EQ(dialogs.count(), 1);
    clock.advance(2'000);
    model->createTicket();
    EXPECT_EQ(dialogs.count(), 2);
    EXPECT_EQ(api.callCount(QStringLiteral("closeTicket")), 0);
}

TEST_F(TicketList, CreateSendsTrimmedFieldsReloadsAndAnnounces)
{
    load(kList);
    model->createTicket();
    EXPECT_EQ(model->subjectError(QStringLiteral("   ")), QStringLiteral("Please input the ticket title"));
    EXPECT_EQ(model->contentError(QStringLiteral("\n")), QStringLiteral("Please input the ticket content"));
    // A rejected submit sends nothing and leaves the dialog open: the valid submit below works
    // without another createTicket().
    EXPECT_FALSE(model->submitCreate(QStringLiteral(" "), 1, QStringLiteral("text")));
    EXPECT_FALSE(model->submitCreate(QStringLiteral("Title"), 1, QStringLiteral("  ")));
    EXPECT_EQ(api.callCount(QStringLiteral("createTicket")), 0);
    ASSERT_TRUE(model->submitCreate(QStringLiteral("  Title "), 2, QStringLiteral(" Body\n")));
    settleList();
    EXPECT_EQ(api.args(QStringLiteral("createTicket")), (QVariantList{QStringLiteral("Title"), qint64(2), QStringLiteral("Body")}));
    ASSERT_TRUE(api.complete(QStringLiteral("createTicket"), true));
    settleList();
    // An accepted create is not finished until the reload is answered, so creating() stays true
    // across both requests.
    EXPECT_TRUE(model->creating());
    EXPECT_TRUE(model->refreshing());
    ASSERT_TRUE(api.completeJsonText(kListFetch, kList));
    settleList();
    EXPECT_FALSE(model->creating());
    EXPECT_EQ(seams.messenger.texts(), QStringList{QStringLiteral("Ticket created successfully")});
    EXPECT_TRUE(model->draftSubject().isEmpty());
}

TEST_F(TicketList, RefusedCreateOrCloseIsShownAndKeepsTheDraft)
{
    load(kList);
    struct Case {
        const char *name;
        bool create;
        // True makes the request fail with an error text; false lets it succeed with the answer
        // false, for which the model shows a text of its own.
        bool throws;
        QString shown;
    };
    const QList<Case> cases = {
        {"create refused", true, false, QStringLiteral("Failed to create ticket")},
        {"create failed", true, true, QStringLiteral("Subject too long")},
        {"close refused", false, false, QStringLiteral("Failed to close ticket")},
        {"close failed", false, true, QStringLiteral("Ticket closed already")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so the messages of the previous case have to go first.
        seams.messenger.shown.clear();
        // Steps past the two-second guard left by the previous case. Four cases add up to 8,000
        // ms, below the 15,000 ms of the poll, so no silent request disturbs the check that
        // nothing reloads.
        clock.advance(2'000);
        const QString op = c.create ? QStringLiteral("createTicket") : QStringLiteral("closeTicket");
        if (c.create) {
            model->createTicket();
            ASSERT_TRUE(model->submitCreate(QStringLiteral("Title"), 1, QStringLiteral("Body")));
        } else {
            model->closeTicket(1);
            model->answerClose(1, true);
            EXPECT_TRUE(model->closing());
        }
        settleList();
        if (c.throws)
            ASSERT_TRUE(api.fail(op, QStringLiteral("Exception: ") + c.shown));
        else
            ASSERT_TRUE(api.complete(op, false));
        settleList();
        EXPECT_EQ(seams.messenger.texts(), QStringList{c.shown});
        EXPECT_FALSE(model->creating());
        EXPECT_FALSE(model->closing());
        // Nothing reloads and the dots stay.
        EXPECT_EQ(api.pendingCount(kListFetch), 0);
        EXPECT_EQ(model->newReplyIds(), (QSet<qint64>{1}));
        // A refused create keeps all three fields, so the user can send them again.
        if (c.create) {
            EXPECT_EQ(model->draftSubject(), QStringLiteral("Title"));
            EXPECT_EQ(model->draftLevel(), 1);
            EXPECT_EQ(model->draftContent(), QStringLiteral("Body"));
        }
    }
}

TEST_F(TicketList, AcceptedCloseClearsTheDotReloadsAndAnnounces)
{
    load(kList);
    model->closeTicket(1);
    model->answerClose(1, true);
    settleList();
    EXPECT_EQ(api.args(QStringLiteral("closeTicket")), QVariantList{qint64(1)});
    ASSERT_TRUE(api.complete(QStringLiteral("closeTicket"), true));
    settleList();
    // The dot goes once the panel accepts the close, before the reload is answered.
    EXPECT_TRUE(model->newReplyIds().isEmpty());
    // As with create, the action lasts until its reload is done.
    EXPECT_TRUE(model->closing());
    ASSERT_TRUE(api.completeJsonText(kListFetch, kAnswered));
    settleList();
    EXPECT_FALSE(model->closing());
    EXPECT_EQ(seams.messenger.texts(), QStringList{QStringLiteral("Ticket closed")});
}

TEST_F(TicketList, ALoadStartedAfterASilentReloadWins)
{
    load(kList);
    clock.advance(15'000);
    settleList();
    ASSERT_TRUE(model->silentPollInFlight());
    // An open silent reload does not hold back a refresh, so two requests are now under way.
    model->refresh();
    settleList();
    ASSERT_EQ(api.pendingCount(kListFetch), 2);
    // The refresh answers first, then the older silent reload: dropped.
    ASSERT_TRUE(api.completeJsonText(kListFetch, QStringLiteral(R"([{"id": 9, "subject": "New", "status": 0}])"), 1));
    settleList();
    // Index 0 is the older silent request, the only one left. Its three tickets must not replace
    // the newer list.
    ASSERT_TRUE(api.completeJsonText(kListFetch, kList, 0));
    settleList();
    EXPECT_EQ(ids(), QList<qint64>{9});
    // The dropped answer still ends the silent request; otherwise later ticks would be skipped.
    EXPECT_FALSE(model->silentPollInFlight());
    // Ticket 9 is the only open one; taking in the older list would have made this 2.
    EXPECT_EQ(TicketUnreadState::instance().openTicketCount->value(), 1);
}

TEST_F(TicketList, SilentReloadFailuresAndAnswersAfterThePageWentChangeNothing)
{
    load(kList);
    clock.advance(15'000);
    settleList();
    ASSERT_TRUE(api.fail(kListFetch, QStringLiteral("Network request failed")));
    settleList();
    EXPECT_FALSE(model->hasError());
    EXPECT_TRUE(seams.messenger.shown.isEmpty());
    EXPECT_TRUE(model->pollRunning());

    model->refresh();
    settleList();
    // Ends the page while its refresh is still open, so the answer below arrives too late.
    model->dispose();
    EXPECT_FALSE(model->pollRunning());
    ASSERT_TRUE(api.completeJsonText(kListFetch, QStringLiteral("[]")));
    settleList();
    EXPECT_EQ(ids().size(), 3);
    // Even the flag stays as it was: the late answer touches nothing in the model.
    EXPECT_TRUE(model->refreshing());
    // The shared state outlives the page, and the late empty list would have set it to 0.
    EXPECT_EQ(TicketUnreadState::instance().openTicketCount->value(), 2);
}
