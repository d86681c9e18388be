#pragma once
// The least the store needs of the support and content services, under the
// names those services use: the shared ticket and order counters and the
// preparation of panel rich text for rendering. The counters live in the
// providers (TicketUnreadState); this header forwards them for the store.

#include "providers/ticket_unread_state.h"

#include <QString>

// Rich text from the panel as HTML to render: trimmed; "" gives "<p></p>";
// Markdown becomes HTML; HTML keeps only its body with scripts, styles, head
// elements and empty icon-font elements removed and buttons turned into
// spans of the class "html-btn"; other text is escaped into one paragraph.
QString resolveRichHtmlData(const QString &text);
