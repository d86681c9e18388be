#pragma once
// The least the store needs of the support and content services, under the
// names those services use: the shared ticket and order counters, and the
// preparation of panel rich text (common/html_content) for rendering.

#include "common/html_content/html_content.h"
#include "providers/cell.h"

#include <QString>

#include <memory>

class TicketUnreadState {
public:
    static TicketUnreadState &instance();

    // false at first; an open ticket has an unread reply.
    const std::shared_ptr<cells::Cell<bool>> hasUnread;
    // -1 at first and while unknown.
    const std::shared_ptr<cells::Cell<int>> openTicketCount;
    const std::shared_ptr<cells::Cell<int>> pendingOrderCount;

    void clearGlobal() { hasUnread->set(false); }
    void reset();

private:
    TicketUnreadState();
};

// Rich text from the panel as HTML to render (plan descriptions).
using htmlcontent::resolveRichHtmlData;
