#pragma once
// Panel rich text as one HTML fragment. A text from the panel comes as plain
// text, Markdown, an HTML fragment (sometimes with Markdown headings mixed in
// or wrapped in a web editor's styling shell) or a whole HTML page;
// resolveRichHtmlData decides which and gives HTML for a non-scripting
// renderer. Pure functions without state.
//
// Patterns keep their script meaning: "\s" is Unicode white space, "^" and
// "$" of multi-line patterns see CR, LF and CRLF, and trimming also drops
// U+FEFF.

#include <QList>
#include <QString>

#include <utility>

namespace htmlcontent {

// The entry point: "<p></p>" for a blank text; Markdown converted; HTML
// through prepareHtmlForRenderer; anything else one escaped paragraph.
QString resolveRichHtmlData(const QString &text);
// A whole page (doctype, html or body element) or at least two common block
// or inline tags.
bool looksLikeHtmlDocument(const QString &text);
// Markdown markers decide unless the text is an HTML page, holds a block tag
// or two tags; four or more lines without "<" count as Markdown.
bool looksLikeMarkdown(const QString &text);
// The fourteen clean-up steps: the body of a page only, no doctype, head,
// style, script, link, meta or title elements, buttons as "html-btn" spans
// (a link around one gains "html-import-btn"), empty icon-font elements gone.
QString prepareHtmlForRenderer(const QString &text);
// The inside of a leading div whose class holds "custom-html-style" when
// that div closes the text; otherwise the text unchanged.
QString unwrapCustomHtmlStyleShell(const QString &text);
// Lines "# title" .. "###### title" that do not begin with "<" become h1..h6.
QString preprocessHybridMarkdownHeaders(const QString &text);
// "&", "<" and ">" as entities, in that order.
QString escapePlainText(const QString &text);

// Outside HTML made fit for a text document, which would otherwise fetch
// resources on its own, swallow text or show what the author hid. Every
// outside HTML goes through here before it is drawn:
// - comments, and script, style, head, title, iframe, object, noscript and
//   template elements with their contents, are dropped (an unclosed script
//   or style takes the rest of the text with it);
// - link, meta and base tags are dropped (a link would hide everything up
//   to the next picture);
// - elements with a "hidden" attribute or "display: none" go with their
//   contents;
// - "background" attributes go, and so do style declarations that name a
//   resource (url(), image(), @import) or hide one (CSS escapes, comments).
// keepImages false: img elements become their alt text (for views that have
// no image loader of their own).
QString sanitizeRichHtml(const QString &html, bool keepImages = true);

// Markdown with the web extensions: tables, task lists, footnotes,
// strikethrough, autolinks, raw HTML passed through, and after the
// converter: heading ids, alert blocks ("> [!NOTE]" ... as a quote of class
// "markdown-alert"), emoji short codes (":smile:") and colour swatches after
// colour values in code spans.
QString markdownToRichHtml(const QString &markdown);

// ---- images of rich text ----

// The address to load: trimmed, "//host" over https, "&amp;", "&#47;" and
// "&quot;" decoded; "" when blank.
QString normalizeRichHtmlImageUrl(const QString &src);
// User-Agent (the browser form without a tag), Accept, and a Referer of
// scheme, "://", host and "/" when the URL has a scheme and a host.
QList<std::pair<QByteArray, QByteArray>> httpHeadersForRichHtmlImage(const QString &url);
// maxWidth x devicePixelRatio rounded half away from zero, within 1..4096.
int richHtmlDecodeWidth(double maxWidth, double devicePixelRatio);
inline constexpr int kRichHtmlMaxDecodeWidth = 4096;
// The image element's identity: the URL, "#" and the reload count.
QString richHtmlImageIdentity(const QString &url, int reloadCount);

} // namespace htmlcontent
