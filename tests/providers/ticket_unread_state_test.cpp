// The process-wide ticket counters: which writer sets which cell, and that
// watchers hear only of changes.
#include "providers/ticket_unread_state.h"

#include <gtest/gtest.h>

namespace {

// In the cases below a status of 0 counts as open, and a replyStatus of 1 on such a ticket makes
// it unread.
Ticket ticketOf(qint64 id, qint64 status, qint64 replyStatus)
{
    Ticket t;
    t.id = id;
    t.status = status;
    t.replyStatus = replyStatus;
    return t;
}

// A snapshot of the three cells, so that one comparison also covers the cells a writer must leave
// alone.
struct Counters {
    bool unread;
    int open;
    int pending;
    bool operator==(const Counters &) const = default;
};

Counters read()
{
    const TicketUnreadState &s = TicketUnreadState::instance();
    return {s.hasUnread->value(), s.openTicketCount->value(), s.pendingOrderCount->value()};
}

// GoogleTest finds this by argument-dependent lookup and prints the values of a failed comparison
// instead of raw bytes.
void PrintTo(const Counters &c, std::ostream *os) { *os << "{" << c.unread << ", " << c.open << ", " << c.pending << "}"; }

class TicketUnread : public ::testing::Test {
protected:
    // The instance is shared by the whole process, so it is reset before a test and again after
    // it.
    void SetUp() override { TicketUnreadState::instance().reset(); }
    void TearDown() override { TicketUnreadState::instance().reset(); }
};

} // namespace

TEST_F(TicketUnread, UpdateFromStat)
{
    struct Case {
        const char *name;
        // Entry 0 is the pending orders and entry 1 the open tickets: {3, 2} gives 3 pending and 2
        // open.
        QList<qint64> stat;
        Counters expected;
    };
    // From a known state: unread, 5 open, 4 pending.
    const QList<Case> cases = {
        {"empty changes nothing", {}, {true, 5, 4}},
        {"one entry sets only the pending orders", {3}, {true, 5, 3}},
        {"two entries set both counters", {3, 2}, {true, 2, 3}},
        {"later entries are ignored", {0, 0, 9}, {true, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TicketUnreadState &s = TicketUnreadState::instance();
        // Rebuilt for each case, as the one before changed the cells: five open tickets, the first
        // of them answered.
        s.update({ticketOf(1, 0, 1), ticketOf(2, 0, 0), ticketOf(3, 0, 0), ticketOf(4, 0, 0), ticketOf(5, 0, 0)});
        s.pendingOrderCount->set(4);
        s.updateFromStat(c.stat);
        EXPECT_EQ(read(), c.expected);
    }
}

TEST_F(TicketUnread, UpdateFromATicketListLeavesThePendingOrders)
{
    struct Case {
        const char *name;
        QList<Ticket> tickets;
        Counters expected;
    };
    const QList<Case> cases = {
        {"an open ticket answered by the service", {ticketOf(1, 0, 1), ticketOf(2, 1, 0)}, {true, 1, 7}},
        {"a finished ticket's reply is no unread mark", {ticketOf(1, 1, 1), ticketOf(2, 2, 1)}, {false, 0, 7}},
        {"open tickets without replies", {ticketOf(1, 0, 0), ticketOf(2, 0, 0)}, {false, 2, 7}},
        {"no tickets", {}, {false, 0, 7}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // update() must not touch this counter, so 7 is expected back in each case.
        TicketUnreadState::instance().pendingOrderCount->set(7);
        TicketUnreadState::instance().update(c.tickets);
        EXPECT_EQ(read(), c.expected);
    }
}

TEST_F(TicketUnread, ResetAndClearGlobal)
{
    TicketUnreadState &s = TicketUnreadState::instance();
    // After a reset the counters read -1, which keeps "not known yet" apart from a real zero.
    EXPECT_EQ(read(), (Counters{false, -1, -1}));
    s.update({ticketOf(1, 0, 1)});
    s.updateFromStat({2, 6});
    s.clearGlobal();
    // Only the unread mark is dropped; {2, 6} stays as 6 open and 2 pending.
    EXPECT_EQ(read(), (Counters{false, 6, 2}));
    s.update({ticketOf(1, 0, 1)});
    s.reset();
    EXPECT_EQ(read(), (Counters{false, -1, -1}));
}

TEST_F(TicketUnread, WatchersHearOnlyChanges)
{
    TicketUnreadState &s = TicketUnreadState::instance();
    int heard = 0;
    auto watch = s.openTicketCount->listen([&heard]() { ++heard; });
    s.updateFromStat({1, 3});
    s.updateFromStat({1, 3});
    s.update({ticketOf(1, 0, 0), ticketOf(2, 0, 0), ticketOf(3, 0, 0)});
    // The step from -1 to 3 is the one change: the repeated stat and the list of three open
    // tickets write 3 again.
    EXPECT_EQ(heard, 1);
}
