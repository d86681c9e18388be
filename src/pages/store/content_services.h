#pragma once
// The least the store needs of the support and content services, under the
// names those services use: the shared ticket and order counters and the
// preparation of panel rich text for rendering. Kept small on purpose; the
// support pages' own versions take over these names when they arrive.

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

// Rich text from the panel as HTML to render: trimmed; "" gives "<p></p>";
// Markdown becomes HTML; HTML keeps only its body with scripts, styles, head
// elements and empty icon-font elements removed and buttons turned into
// spans of the class "html-btn"; other text is escaped into one paragraph.
QString resolveRichHtmlData(const QString &text);
