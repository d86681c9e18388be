// The ticket pages over the application's panel client against the panel
// simulator (primary dialect): the list with its dot and the unread state,
// a ticket created from the list, a reply and a close from the conversation,
// and a refused reply that keeps the typed text.
#include "common/panel/api_service.h"
#include "common/panel/config_service.h"
#include "common/panel/support_api.h"
#include "pages/tickets/ticket_detail_model.h"
#include "pages/tickets/ticket_list_model.h"
#include "panel_sim.h"
#include "providers/panel_state.h"
#include "providers/ticket_unread_state.h"
#include "support/fake_clock.h"
#include "support/panel/recording_seams.h"
#include "support/panel/real_seam_on_sim.h"
#include "support/panel_sim_client.h"
#include "support/task_result.h"
#include "support/test_util.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Runs the page models against a simulated panel over HTTP. SetUp fills the simulator's data,
// points the client at its address and stores the token; the tests then wait on model state,
// because answers arrive in their own time.
class TicketsOverSim : public ::testing::Test {
protected:
    // The order matters: the simulator must be running before its address goes into the config,
    // and the host check and the token come before any ticket request.
    void SetUp() override
    {
        TicketUnreadState::instance().reset();
        ASSERT_TRUE(sim.start());
        // The token here is the same one that is saved in the client below, which is how the
        // requests match this user.
        Json user{{"email", "user@dravik.test"}, {"password", "secret123"}, {"token", "tok-1"}};
        user["info"] = Json{{"email", "user@dravik.test"}};
        sim.fixture()["users"] = Json::array({user});
        // Ticket 1 is open with a waiting reply; ticket 2 has status 1, which counts as closed,
        // and no messages.
        sim.fixture()["tickets"] = json::parse(QByteArray(R"([
            {"id": 1, "subject": "Slow nodes", "level": 2, "status": 0, "reply_status": 1, "created_at": 1700000000,
             "message": [{"id": 1, "ticket_id": 1, "message": "Slow since Monday", "is_me": true},
                         {"id": 2, "ticket_id": 1, "message": "Try Tokyo 02", "is_me": false}]},
            {"id": 2, "subject": "Invoice", "level": 0, "status": 1, "reply_status": 0, "created_at": 1700000000, "message": []}])"));
        // The base address is global to the process, so one left by an earlier test is cleared
        // before the host check.
        setCurrentApiBaseUrl(std::nullopt);
        Json config{{"hosts", Json::array({sim.httpBase().toStdString()})}, {"type", "v2board"}};
        panel.serve("v2board", config);
        real.build(panel);
        auto check = testutil::run(panel.config->checkAvailability(true));
        ASSERT_TRUE(testutil::finish(check));
        // The check must have finished with a value and that value must be true; a finished check
        // alone does not mean the host was reachable.
        ASSERT_TRUE(check->value && *check->value);
        auto save = testutil::runVoid(panel.api->saveToken(QStringLiteral("tok-1")));
        ASSERT_TRUE(testutil::finish(save));
        panel.api->_markExplicitLoginCompleted();
    }
    // Clears the process-wide state, so that no later test starts with the address of a simulator
    // that is gone.
    void TearDown() override
    {
        setCurrentApiBaseUrl(std::nullopt);
        TicketUnreadState::instance().reset();
    }

    FakeClock clock;
    RecordingSeams seams;
    // Declared before the client and the seam, so it is destroyed after both of them.
    panelsim::PanelSim sim;
    testutil::PanelSimClient panel{sim};
    testutil::RealSeamOnSim real;
};

} // namespace

TEST_F(TicketsOverSim, ListCreateReplyAndClose)
{
    TicketListModel list(real.seam.get(), TicketListModel::DetailOpener{});
    list.start();
    ASSERT_TRUE(testutil::waitUntil([&] { return !list.loading(); }, 20000));
    // Loading also ends when the request fails, so the error is checked separately and its text
    // printed.
    ASSERT_FALSE(list.hasError()) << list.errorText().toStdString();
    ASSERT_EQ(list.tickets().size(), 2);
    EXPECT_EQ(list.newReplyIds(), QSet<qint64>{1});
    EXPECT_TRUE(TicketUnreadState::instance().hasUnread->value());
    EXPECT_EQ(TicketUnreadState::instance().openTicketCount->value(), 1);

    list.createTicket();
    ASSERT_TRUE(list.submitCreate(QStringLiteral(" New node request "), 1, QStringLiteral(" Please add Seoul ")));
    // Creating ends only after the reload, so the new ticket can be read from the list without
    // another wait.
    ASSERT_TRUE(testutil::waitUntil([&] { return !list.creating(); }, 20000));
    EXPECT_EQ(seams.messenger.texts(), QStringList{QStringLiteral("Ticket created successfully")});
    ASSERT_EQ(list.tickets().size(), 3);
    EXPECT_EQ(list.tickets().at(2).subject, QStringLiteral("New node request"));
    EXPECT_EQ(list.tickets().at(2).level, 1);
    // One open ticket before plus the new one makes 2; ticket 2 stays closed.
    EXPECT_EQ(TicketUnreadState::instance().openTicketCount->value(), 2);

    // The simulator numbers the new ticket 3, after the two from SetUp.
    TicketDetailModel detail(real.seam.get(), 3);
    detail.start();
    ASSERT_TRUE(testutil::waitUntil([&] { return detail.hasTicket(); }, 20000));
    // The content given on creation is the first message of the conversation.
    EXPECT_EQ(detail.lastMessageCount(), 1);
    EXPECT_TRUE(detail.pollRunning());
    detail.setReplyText(QStringLiteral("  Thanks!  "));
    detail.submitReply();
    ASSERT_TRUE(testutil::waitUntil([&] { return !detail.submitting(); }, 20000));
    EXPECT_EQ(detail.replyText(), QString());
    // Both messages are present as soon as submitting ends, so no further wait is needed before
    // reading the rows.
    EXPECT_EQ(detail.lastMessageCount(), 2);
    EXPECT_EQ(detail.messages()->index(1).data(TicketMessageRows::Text).toString(), QStringLiteral("Thanks!"));

    QSignalSpy closes(&detail, &TicketDetailModel::closeRequested);
    // Waiting on real answers does not move the fake clock, so the time between the reply and the
    // close is stepped by hand.
    clock.advance(2'000);
    detail.closeTicket();
    ASSERT_TRUE(testutil::waitUntil([&] { return closes.count() == 1; }, 20000));
    EXPECT_FALSE(detail.pollRunning());
    // Index 2 is ticket 3 in the simulator's own data, so this proves that the close reached the
    // panel. A missing status would read as 0 and fail the check.
    EXPECT_EQ(sim.fixture()["tickets"][2].value("status", 0), 1);
}

// Uses ticket 2, which is closed from the start, to show that a refusal costs the user nothing
// typed.
TEST_F(TicketsOverSim, ReplyToAClosedTicketKeepsTheText)
{
    TicketDetailModel detail(real.seam.get(), 2);
    detail.start();
    ASSERT_TRUE(testutil::waitUntil([&] { return detail.hasTicket(); }, 20000));
    EXPECT_FALSE(detail.isOpen());
    // A closed ticket loads once and starts no poll.
    EXPECT_FALSE(detail.pollRunning());
    EXPECT_TRUE(detail.messages()->rowCount() == 0);
    // The panel refuses (the simulator answers "Ticket closed" with status 500).
    detail.setReplyText(QStringLiteral("hello?"));
    detail.submitReply();
    ASSERT_TRUE(testutil::waitUntil([&] { return !detail.submitting(); }, 20000));
    // The field is emptied only after an accepted reply.
    EXPECT_EQ(detail.replyText(), QStringLiteral("hello?"));
    ASSERT_EQ(seams.messenger.shown.size(), 1);
    // Only the start is compared, since the rest carries the reason of the failure; the whole text
    // is printed on a mismatch.
    EXPECT_TRUE(seams.messenger.shown.at(0).text.startsWith(QStringLiteral("Failed to reply:"))) << seams.messenger.shown.at(0).text.toStdString();
    EXPECT_FALSE(seams.messenger.shown.at(0).text.contains(QStringLiteral("Exception: ")));
}
