// A ticket's conversation over the hand-settled fake panel and a fake clock:
// the 8-s poll (open tickets only, stopped by a finished status), scrolling
// only when messages were added, the reply and close outcomes (refused,
// failed, accepted with a failing reload), the 2-s guard, overlapping loads
// and the message rows under QAbstractItemModelTester.
#include "pages/tickets/ticket_detail_model.h"
#include "support/fake_clock.h"
#include "support/panel/fake_panel_api.h"
#include "support/panel/recording_seams.h"
#include "support/test_util.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Tests a TicketDetailModel by answering its panel calls by hand and moving a fake clock, so polls
// and guards fall due exactly when a test says so. open() performs the first load, poll() lets one
// interval pass and answers the silent reload, and ticketJson() makes the answers for both. Signal
// spies count scroll and close requests, and the messenger seam holds the texts shown to the user.
// Settling is needed after each request and each answer, because the model continues
// asynchronously.
void settleDetail() { testutil::waitUntil([] { return false; }, 5); }

const QString kDetailFetch = QStringLiteral("fetchTicketDetail");

// Message i is "m" plus i, and even ones are the user's own. Message 0 and the ticket itself have
// time 0, the unknown-time case; message 1 gets 1700000001. The subject is pasted in unescaped, so
// it must not contain quotes or a placeholder such as %2.
QString ticketJson(int status, int messages, const QString &subject = QStringLiteral("Slow nodes"))
{
    QString list;
    for (int i = 0; i < messages; ++i)
        list += QStringLiteral(R"(%1{"message": "m%2", "created_at": %3, "is_me": %4})")
                    .arg(i ? QStringLiteral(",") : QString())
                    .arg(i)
                    .arg(i == 0 ? 0 : 1700000000 + i)
                    .arg(i % 2 == 0 ? QStringLiteral("true") : QStringLiteral("false"));
    return QStringLiteral(R"({"id": 7, "subject": "%1", "level": 2, "status": %2, "created_at": 0, "message": [%3]})")
        .arg(subject)
        .arg(status)
        .arg(list);
}

// Members are built in the order written: the clock, panel and seams must exist before the model
// that uses them, and the model before the tester and spies attached to it. They go in reverse
// order.
class TicketDetail : public ::testing::Test {
protected:
    FakeClock clock;
    FakePanelApi api;
    RecordingSeams seams;
    TicketDetailModel model{&api, 7};
    // Watches the row changes throughout each test. In Fatal mode a broken model signal or index
    // ends the program at once instead of being logged.
    QAbstractItemModelTester tester{model.messages(), QAbstractItemModelTester::FailureReportingMode::Fatal};
    QSignalSpy scrolls{&model, &TicketDetailModel::scrollToEndRequested};
    QSignalSpy closes{&model, &TicketDetailModel::closeRequested};

    // Leaves the model loaded, with one scroll request already counted. A failed ASSERT in here
    // leaves this helper but not the test that called it.
    void open(int status, int messages)
    {
        model.start();
        settleDetail();
        ASSERT_EQ(api.args(kDetailFetch), QVariantList{qint64(7)});
        ASSERT_TRUE(api.completeJsonText(kDetailFetch, ticketJson(status, messages)));
        settleDetail();
    }
    // Runs one silent reload and answers it.
    void poll(const QString &answer)
    {
        const int before = api.callCount(kDetailFetch);
        // One poll interval. The count check below wants exactly one new request, so a poll that
        // fires twice fails as well.
        clock.advance(8'000);
        settleDetail();
        ASSERT_EQ(api.callCount(kDetailFetch), before + 1);
        ASSERT_TRUE(api.completeJsonText(kDetailFetch, answer));
        settleDetail();
    }
    void type(const QString &text) { model.setReplyText(text); }
};

} // namespace

TEST_F(TicketDetail, OpenTicketShowsTheConversationPollsAndScrolls)
{
    // The model reports loading from its construction, before start() has asked for anything.
    EXPECT_TRUE(model.loading());
    open(0, 3);
    EXPECT_FALSE(model.loading());
    EXPECT_TRUE(model.isOpen());
    EXPECT_EQ(model.subject(), QStringLiteral("Slow nodes"));
    EXPECT_EQ(model.statusText(), QStringLiteral("Pending"));
    EXPECT_EQ(model.priorityText(), QStringLiteral("Priority:High"));
    // The ticket's created_at of 0 is shown as unknown and not as a date in 1970.
    EXPECT_EQ(model.createdText(), QStringLiteral("Unknown time"));
    EXPECT_EQ(model.lastMessageCount(), 3);
    EXPECT_TRUE(model.pollRunning());
    // The first load counts as added messages and scrolls once.
    EXPECT_EQ(scrolls.count(), 1);
    const QModelIndex first = model.messages()->index(0);
    EXPECT_EQ(first.data(TicketMessageRows::TimeText).toString(), QStringLiteral("Unknown time"));
    EXPECT_TRUE(first.data(TicketMessageRows::IsMe).toBool());
    EXPECT_FALSE(model.messages()->index(1).data(TicketMessageRows::IsMe).toBool());
    // Message 1 has a real time, so it must not fall back to the unknown text.
    EXPECT_NE(model.messages()->index(1).data(TicketMessageRows::TimeText).toString(), QStringLiteral("Unknown time"));
}

TEST_F(TicketDetail, FinishedTicketNeverPolls)
{
    for (int status : {1, 2}) {
        SCOPED_TRACE(status);
        // Clears the previous pass's calls, so the answer goes to the page made in this pass.
        api.reset();
        TicketDetailModel page(&api, 7);
        page.start();
        settleDetail();
        ASSERT_TRUE(api.completeJsonText(kDetailFetch, ticketJson(status, 1)));
        settleDetail();
        EXPECT_FALSE(page.isOpen());
        EXPECT_FALSE(page.pollRunning());
        // Coming to the foreground starts the poll of an open ticket; a finished one must stay
        // quiet.
        page.applicationStateChanged(Qt::ApplicationActive);
        EXPECT_FALSE(page.pollRunning());
    }
}

TEST_F(TicketDetail, SilentReloadScrollsOnlyWhenMessagesWereAdded)
{
    open(0, 2);
    struct Step {
        const char *name;
        int messages;
        bool scrolls;
    };
    // Each count is compared with the one before, not with the highest so far. From 2 the steps go
    // 3, 3, 1, 3, so the last step scrolls although 3 messages had been seen before.
    const QList<Step> steps = {{"one more", 3, true}, {"same number", 3, false}, {"fewer", 1, false}, {"two more", 3, true}};
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        const int before = int(scrolls.count());
        // The subject changes in each step, which proves that the answer was applied even where no
        // scroll is expected.
        poll(ticketJson(0, step.messages, QString::fromLatin1(step.name)));
        EXPECT_EQ(model.subject(), QString::fromLatin1(step.name));
        EXPECT_EQ(model.messages()->rowCount(), step.messages);
        EXPECT_EQ(scrolls.count() - before, step.scrolls ? 1 : 0);
        EXPECT_TRUE(model.pollRunning());
    }
}

TEST_F(TicketDetail, SilentReloadOfAFinishedTicketStopsThePoll)
{
    open(0, 1);
    poll(ticketJson(1, 1));
    EXPECT_FALSE(model.isOpen());
    EXPECT_FALSE(model.pollRunning());
    // Long enough for two more polls if the timer were still running.
    clock.advance(16'000);
    // The first load and the single poll.
    EXPECT_EQ(api.callCount(kDetailFetch), 2);
}

TEST_F(TicketDetail, PollStopsInTheBackgroundAndResumesInTheForeground)
{
    open(0, 1);
    // Hidden alone does not stop the poll; Inactive and Suspended do.
    model.applicationStateChanged(Qt::ApplicationHidden);
    EXPECT_TRUE(model.pollRunning());
    model.applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_FALSE(model.pollRunning());
    model.applicationStateChanged(Qt::ApplicationActive);
    EXPECT_TRUE(model.pollRunning());
    model.applicationStateChanged(Qt::ApplicationSuspended);
    EXPECT_FALSE(model.pollRunning());
    // Starts the poll again so that dispose() has a running one to stop.
    model.applicationStateChanged(Qt::ApplicationActive);
    model.dispose();
    EXPECT_FALSE(model.pollRunning());
}

// A retry does not do all that a first load does: it shows the ticket but leaves the poll off
// until the application becomes active again.
TEST_F(TicketDetail, RetryAfterAFailedFirstLoadStartsNoPoll)
{
    model.start();
    settleDetail();
    ASSERT_TRUE(api.fail(kDetailFetch, QStringLiteral("Exception: Failed to get ticket detail")));
    settleDetail();
    EXPECT_TRUE(model.hasError());
    EXPECT_EQ(model.errorText(), QStringLiteral("Failed to get ticket detail"));
    model.refresh();
    settleDetail();
    // No ticket yet and no error: the view shows its ring.
    EXPECT_FALSE(model.hasError());
    EXPECT_FALSE(model.hasTicket());
    ASSERT_TRUE(api.completeJsonText(kDetailFetch, ticketJson(0, 1)));
    settleDetail();
    EXPECT_TRUE(model.hasTicket());
    // The ticket is open, so its status is not what keeps the poll off.
    EXPECT_FALSE(model.pollRunning());
    model.applicationStateChanged(Qt::ApplicationActive);
    EXPECT_TRUE(model.pollRunning());
}

// Requests are ranked by when they started, not by when they are answered, so a slow old answer
// can't replace newer data.
TEST_F(TicketDetail, OfOverlappingLoadsTheLatestStartedWins)
{
    open(0, 1);
    model.refresh();
    model.refresh();
    settleDetail();
    ASSERT_EQ(api.pendingCount(kDetailFetch), 2);
    // Index 1 is the later of the two pending requests. Once it is answered, the older one is
    // still at index 0.
    ASSERT_TRUE(api.completeJsonText(kDetailFetch, ticketJson(0, 2, QStringLiteral("newer")), 1));
    settleDetail();
    ASSERT_TRUE(api.completeJsonText(kDetailFetch, ticketJson(0, 1, QStringLiteral("older")), 0));
    settleDetail();
    EXPECT_EQ(model.subject(), QStringLiteral("newer"));
    EXPECT_EQ(model.lastMessageCount(), 2);
    // An older failure is dropped too.
    model.refresh();
    model.refresh();
    settleDetail();
    ASSERT_TRUE(api.completeJsonText(kDetailFetch, ticketJson(0, 2, QStringLiteral("latest")), 1));
    settleDetail();
    // Without the ranking, this late failure would put an error over a ticket that has just been
    // loaded.
    ASSERT_TRUE(api.fail(kDetailFetch, QStringLiteral("Failed to get ticket detail"), 0));
    settleDetail();
    EXPECT_FALSE(model.hasError());
    EXPECT_EQ(model.subject(), QStringLiteral("latest"));
}

TEST_F(TicketDetail, ReplyOutcomes)
{
    open(0, 1);
    // No silent reload interleaves with the replies below.
    model.applicationStateChanged(Qt::ApplicationInactive);
    struct Case {
        const char *name;
        int outcome; // 0 refused, 1 failed, 2 accepted and reloaded, 3 accepted with a failing reload
        QStringList shown;
        QString leftInInput;
        int scrollsAfter;
    };
    // A refused or failed reply leaves the typed text in place for another try. An accepted one
    // clears it, even if the reload after it fails, because the message has been sent.
    const QList<Case> cases = {
        {"refused", 0, {QStringLiteral("Failed to reply")}, QStringLiteral("  hello  "), 0},
        {"failed", 1, {QStringLiteral("Failed to reply:Not logged in, unable to reply ticket")}, QStringLiteral("  hello  "), 0},
        {"accepted", 2, {}, QString(), 1},
        {"accepted, reload failed", 3, {}, QString(), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Gets past the 2-s guard left by the previous case. Four passes add up to 8 s, a full
        // poll interval, which is where a silent reload could come in if the poll were on.
        clock.advance(2'000);
        seams.messenger.shown.clear();
        const int scrollsBefore = int(scrolls.count());
        type(QStringLiteral("  hello  "));
        model.submitReply();
        // Checked before settling: the flag must be up as soon as submitReply() returns.
        EXPECT_TRUE(model.submitting());
        settleDetail();
        // Looks at the newest call. The text is sent trimmed, while the input keeps its spaces
        // until the reply is accepted.
        ASSERT_EQ(api.args(QStringLiteral("replyTicket"), api.callCount(QStringLiteral("replyTicket")) - 1),
                  (QVariantList{qint64(7), QStringLiteral("hello")}));
        if (c.outcome == 0)
            ASSERT_TRUE(api.complete(QStringLiteral("replyTicket"), false));
        else if (c.outcome == 1)
            ASSERT_TRUE(api.fail(QStringLiteral("replyTicket"), QStringLiteral("Exception: Not logged in, unable to reply ticket")));
        else
            ASSERT_TRUE(api.complete(QStringLiteral("replyTicket"), true));
        settleDetail();
        // One message more than the model holds, so that this reload asks for a scroll.
        if (c.outcome == 2)
            ASSERT_TRUE(api.completeJsonText(kDetailFetch, ticketJson(0, model.lastMessageCount() + 1)));
        if (c.outcome == 3)
            ASSERT_TRUE(api.fail(kDetailFetch, QStringLiteral("Failed to get ticket detail")));
        settleDetail();
        EXPECT_EQ(seams.messenger.texts(), c.shown);
        for (const SnackMessage &m : seams.messenger.shown)
            EXPECT_EQ(m.tone, MessageTone::error);
        EXPECT_EQ(model.replyText(), c.leftInInput);
        EXPECT_EQ(scrolls.count() - scrollsBefore, c.scrollsAfter);
        EXPECT_FALSE(model.submitting());
        // Also holds for the failing reload: the conversation stays on screen without an error.
        EXPECT_FALSE(model.hasError());
    }
}

TEST_F(TicketDetail, ReplyGuardsAndBlankText)
{
    open(0, 1);
    // Blank text is not sent, but the attempt still starts the guard's 2 s.
    type(QStringLiteral(" \n "));
    model.submitReply();
    EXPECT_FALSE(model.submitting());
    // The blank attempt passed the guard: a real one within 2 s does nothing.
    type(QStringLiteral("hi"));
    model.submitReply();
    EXPECT_EQ(api.callCount(QStringLiteral("replyTicket")), 0);
    // The guard opens again at exactly 2 s, so this second try with the same text goes out.
    clock.advance(2'000);
    model.submitReply();
    EXPECT_EQ(api.callCount(QStringLiteral("replyTicket")), 1);
    // Reply and close share the guard.
    ASSERT_TRUE(api.complete(QStringLiteral("replyTicket"), false));
    settleDetail();
    // One second after the reply, so the close falls inside the guard although the reply itself
    // has ended.
    clock.advance(1'000);
    model.closeTicket();
    EXPECT_EQ(api.callCount(QStringLiteral("closeTicket")), 0);
}

// Accepted must come last, because it stops the poll and asks the page to close. The three passes
// take 6 s, less than the 8-s poll, so no silent reload comes between them.
TEST_F(TicketDetail, CloseOutcomes)
{
    open(0, 1);
    struct Case {
        const char *name;
        int outcome; // 0 refused, 1 failed, 2 accepted
        QString shown;
    };
    const QList<Case> cases = {
        {"refused", 0, QStringLiteral("Failed to close ticket")},
        {"failed", 1, QStringLiteral("Failed to close ticket:Ticket not found")},
        {"accepted", 2, QStringLiteral("Ticket closed")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clock.advance(2'000);
        seams.messenger.shown.clear();
        model.closeTicket();
        settleDetail();
        if (c.outcome == 0)
            ASSERT_TRUE(api.complete(QStringLiteral("closeTicket"), false));
        else if (c.outcome == 1)
            ASSERT_TRUE(api.fail(QStringLiteral("closeTicket"), QStringLiteral("Exception: Ticket not found")));
        else
            ASSERT_TRUE(api.complete(QStringLiteral("closeTicket"), true));
        settleDetail();
        ASSERT_EQ(seams.messenger.shown.size(), 1);
        EXPECT_EQ(seams.messenger.shown.at(0).text, c.shown);
        EXPECT_EQ(seams.messenger.shown.at(0).tone, c.outcome == 2 ? MessageTone::success : MessageTone::error);
        // A refused or failed close leaves the ticket open and still polling.
        EXPECT_EQ(model.pollRunning(), c.outcome != 2);
        EXPECT_EQ(closes.count(), c.outcome == 2 ? 1 : 0);
    }
    // The close request carries true as its argument.
    EXPECT_TRUE(closes.at(0).at(0).toBool());
}

TEST_F(TicketDetail, AnswersAfterThePageWentChangeNothing)
{
    open(0, 1);
    type(QStringLiteral("hello"));
    clock.advance(2'000);
    model.submitReply();
    settleDetail();
    // The reply is still pending when the page goes, so its answer finds a disposed model.
    model.dispose();
    ASSERT_TRUE(api.complete(QStringLiteral("replyTicket"), true));
    settleDetail();
    // An accepted reply normally reloads the ticket and clears the input; after dispose() it does
    // neither.
    EXPECT_EQ(api.pendingCount(kDetailFetch), 0);
    EXPECT_EQ(model.replyText(), QStringLiteral("hello"));
    EXPECT_TRUE(seams.messenger.shown.isEmpty());
    EXPECT_FALSE(model.pollRunning());
}
