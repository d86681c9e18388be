#pragma once
// The one process-wide holder of the ticket unread mark and of the open-ticket
// and pending-order counters shown on the account page. The ticket list feeds
// it from every list it loads, the panel data refresh from the user
// statistics, the order list writes the pending orders; sign-out and a
// password change reset it. Each cell tells its watchers only of changes.

#include "models/ticket.h"
#include "providers/cell.h"

#include <QList>

#include <memory>

class TicketUnreadState {
public:
    // Made on first use, never released.
    static TicketUnreadState &instance();

    // An open ticket (status 0) has reply status 1 in the latest loaded list.
    const std::shared_ptr<cells::Cell<bool>> hasUnread;
    // -1 until a value arrives.
    const std::shared_ptr<cells::Cell<int>> openTicketCount;
    const std::shared_ptr<cells::Cell<int>> pendingOrderCount;

    // From a loaded ticket list: the unread mark and the open tickets; the
    // pending orders stay.
    void update(const QList<Ticket> &tickets);
    // From the panel's user statistics (pending orders, open tickets, ...):
    // an empty list changes nothing; one entry sets only the pending orders.
    void updateFromStat(const QList<qint64> &stat);
    // false, -1, -1.
    void reset();
    // Clears the unread mark only.
    void clearGlobal() { hasUnread->set(false); }

    TicketUnreadState(const TicketUnreadState &) = delete;
    TicketUnreadState &operator=(const TicketUnreadState &) = delete;

private:
    TicketUnreadState();
};

// An open ticket whose last message came from the service side.
inline bool ticketHasNewReply(const Ticket &ticket) { return ticket.status == 0 && ticket.replyStatus == 1; }
