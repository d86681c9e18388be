#pragma once
// The least the store needs of the support and content services, under the
// names those services use: the shared ticket and order counters (they live
// in the providers) and the preparation of panel rich text
// (common/html_content) for rendering.

#include "common/html_content/html_content.h"
#include "providers/ticket_unread_state.h"

#include <QString>

// Rich text from the panel as HTML to render (plan descriptions).
using htmlcontent::resolveRichHtmlData;
using htmlcontent::sanitizeRichHtml;
