#pragma once
// Notice text for the notice centre, the notice dialog and the notice bar.
//
// The regular expressions keep their script meaning: "\s" is Unicode white
// space, "^" and "$" see CR, LF and CRLF line ends, and trimming drops
// U+FEFF as well.

#include "foundation/json.h"

#include <QString>

namespace notices {

// The twelve Markdown patterns (headings, bold, italic, links, images, list
// items, rules, fences, inline code, quotations, table rows); false for a
// text that is blank after trimming.
bool isMarkdownContent(const QString &text);
// Markdown to HTML with the GitHub extensions (tables, strikethrough,
// autolinks, task lists, footnotes); raw HTML passes unchanged.
QString markdownToHtml(const QString &markdown);
// A notice's content as HTML: Markdown converted, text with an HTML tag
// unchanged, anything else one escaped paragraph.
QString prepareNoticeHtml(const QString &content);

// HTML to one line: tags become blanks, entities are decoded, white space
// runs become one blank, the ends are trimmed.
QString stripHtml(const QString &text);
// Decodes character references (named ones in common use, decimal and hex);
// "&nbsp;" becomes a blank. Unknown names stay as written.
QString decodeEntities(const QString &text);

// The marquee: the blank between the two copies of the line, and the time
// one cycle takes for a line this wide: (width + gap) x 35 ms, rounded, kept
// within 45 s and 180 s.
inline constexpr double kMarqueeGap = 48;
inline constexpr qint64 kMarqueeMinMs = 45'000;
inline constexpr qint64 kMarqueeMaxMs = 180'000;
inline constexpr double kMarqueeMsPerPixel = 35;
qint64 marqueeDurationMs(double textWidth);

// A link the system may open: an absolute http, https or mailto address.
// Anything else (relative, file:, javascript:, application schemes) is not.
bool isOpenableLink(const QString &address);

// The notice's "created_at" as "y-MM-dd" in local time (seconds, or
// milliseconds beyond 99,999,999,999); empty when missing or not an integer.
QString noticeDateText(const Json &createdAt);
// The notice's text field, empty when missing or not a text.
QString noticeText(const Json &notice, const char *key);

} // namespace notices
