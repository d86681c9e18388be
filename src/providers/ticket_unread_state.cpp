/*
 * Turns loaded ticket lists and user statistics into values that watchers of three shared cells
 * can follow. The open-ticket count has two sources, the list and the statistics, and the later
 * call wins.
 */
#include "providers/ticket_unread_state.h"

#include <algorithm>

TicketUnreadState::TicketUnreadState()
    : hasUnread(std::make_shared<cells::Cell<bool>>(QStringLiteral("ticketHasUnread"), false)),
      openTicketCount(std::make_shared<cells::Cell<int>>(QStringLiteral("openTicketCount"), -1)),
      pendingOrderCount(std::make_shared<cells::Cell<int>>(QStringLiteral("pendingOrderCount"), -1))
{
}

TicketUnreadState &TicketUnreadState::instance()
{
    static TicketUnreadState *state = new TicketUnreadState();
    return *state;
}

void TicketUnreadState::update(const QList<Ticket> &tickets)
{
    hasUnread->set(std::any_of(tickets.cbegin(), tickets.cend(), ticketHasNewReply));
    // An empty list gives 0, which means no open tickets, unlike the -1 that stands for no value
    // yet.
    openTicketCount->set(int(std::count_if(tickets.cbegin(), tickets.cend(), [](const Ticket &t) { return t.status == 0; })));
}

void TicketUnreadState::updateFromStat(const QList<qint64> &stat)
{
    if (stat.isEmpty())
        return;
    pendingOrderCount->set(int(stat.at(0)));
    if (stat.size() > 1)
        openTicketCount->set(int(stat.at(1)));
}

void TicketUnreadState::reset()
{
    hasUnread->set(false);
    openTicketCount->set(-1);
    pendingOrderCount->set(-1);
}
