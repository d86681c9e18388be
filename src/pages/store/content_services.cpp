#include "pages/store/content_services.h"


TicketUnreadState::TicketUnreadState()
    : hasUnread(std::make_shared<cells::Cell<bool>>(QStringLiteral("ticketHasUnread"), false)),
      openTicketCount(std::make_shared<cells::Cell<int>>(QStringLiteral("openTicketCount"), -1)),
      pendingOrderCount(std::make_shared<cells::Cell<int>>(QStringLiteral("pendingOrderCount"), -1))
{
}

TicketUnreadState &TicketUnreadState::instance()
{
    static TicketUnreadState state;
    return state;
}

void TicketUnreadState::reset()
{
    hasUnread->set(false);
    openTicketCount->set(-1);
    pendingOrderCount->set(-1);
}
