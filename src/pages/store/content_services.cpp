/*
 * Turns panel text of unknown format into HTML. Text with a tag in it is cleaned, text that looks
 * like Markdown is converted by QTextDocument, and the rest is escaped into one paragraph. The
 * tests run in that order, so a single tag makes the whole text HTML even when it also holds
 * Markdown.
 */
#include "pages/store/content_services.h"

#include <QRegularExpression>
#include <QTextDocument>

namespace {

using RichRe = QRegularExpression;

const RichRe &richTagPattern()
{
    // A letter, a slash with a letter or "!" must follow "<" directly: "<br>" matches, "a < b > c"
    // does not.
    static const RichRe re(QStringLiteral("<(/?[a-zA-Z][a-zA-Z0-9-]*|!)[^>]*>"));
    return re;
}

bool richLooksLikeMarkdown(const QString &text)
{
    // List and heading marks need a blank after them, so "1. Fast" counts as Markdown and "2.5 GB"
    // does not.
    static const RichRe re(QStringLiteral("(^|\\n)\\s{0,3}(#{1,6}\\s|[-*+]\\s|\\d+[.)]\\s|>\\s|```)|\\*\\*[^*\\n]+\\*\\*|\\[[^\\]\\n]+\\]\\([^)\\n]+\\)|`[^`\\n]+`"));
    return re.match(text).hasMatch();
}

QString richBodyOf(const QString &html)
{
    // The end of the text stands in for a missing closing tag.
    static const RichRe body(QStringLiteral("<body[^>]*>([\\s\\S]*?)(</body\\s*>|$)"), RichRe::CaseInsensitiveOption);
    const auto m = body.match(html);
    return m.hasMatch() ? m.captured(1) : html;
}

QString richCleanHtml(QString html)
{
    if (html.startsWith(QChar(0xFEFF)))
        html.remove(0, 1);
    static const QList<RichRe> removals = {
        RichRe(QStringLiteral("<!doctype[^>]*>"), RichRe::CaseInsensitiveOption),
        RichRe(QStringLiteral("<(style|script|head|title)\\b[^>]*>[\\s\\S]*?</\\1\\s*>"), RichRe::CaseInsensitiveOption),
        RichRe(QStringLiteral("<(link|meta)\\b[^>]*/?>"), RichRe::CaseInsensitiveOption),
        // Icon-font elements carry no text of their own.
        RichRe(QStringLiteral("<(i|span)\\b[^>]*class=\"[^\"]*\\b(icon|fa|iconfont)[^\"]*\"[^>]*>\\s*</\\1\\s*>"), RichRe::CaseInsensitiveOption),
    };
    for (const auto &re : removals)
        html.remove(re);
    html = richBodyOf(html);
    // Has to run before the buttons become spans, since it knows such a link by the button tag
    // that follows it.
    static const RichRe linkedButton(QStringLiteral("<a\\b([^>]*)>(\\s*<button\\b)"), RichRe::CaseInsensitiveOption);
    html.replace(linkedButton, QStringLiteral("<a class=\"html-import-btn\"\\1>\\2"));
    static const RichRe buttonOpen(QStringLiteral("<button\\b[^>]*>"), RichRe::CaseInsensitiveOption);
    static const RichRe buttonClose(QStringLiteral("</button\\s*>"), RichRe::CaseInsensitiveOption);
    html.replace(buttonOpen, QStringLiteral("<span class=\"html-btn\">"));
    html.replace(buttonClose, QStringLiteral("</span>"));
    return html.trimmed();
}

} // namespace

QString resolveRichHtmlData(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QStringLiteral("<p></p>");
    if (richTagPattern().match(t).hasMatch())
        return richCleanHtml(t);
    if (richLooksLikeMarkdown(t)) {
        QTextDocument doc;
        doc.setMarkdown(t, QTextDocument::MarkdownDialectGitHub);
        // toHtml() writes a whole document with head and styles; only the inside of its body is
        // wanted.
        return richBodyOf(doc.toHtml()).trimmed();
    }
    QString escaped = t;
    // The ampersand goes first; otherwise the "&lt;" made from "<" would become "&amp;lt;".
    escaped.replace(QLatin1Char('&'), QStringLiteral("&amp;")).replace(QLatin1Char('<'), QStringLiteral("&lt;")).replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    return QStringLiteral("<p>") + escaped + QStringLiteral("</p>");
}
