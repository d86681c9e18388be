/*
 * Turns the HTML of a notice or an article into a list of HTML pieces and images, with a style
 * sheet to match, and loads such pieces into text documents. RichHtml rebuilds sheet and list
 * together when its text, mode, base colour or the theme changes. The HTML is first cleaned, then
 * its boxes are rewritten as tables, then it is cut at its images. The rewriting works on the text
 * with patterns, so the order of the replacements decides which tags a later one still finds.
 * render() takes one piece and the current sheet, and sets up the document before it loads the
 * HTML.
 */
#include "pagekit/richtext/rich_html.h"

#include "common/html_content/html_content.h"
#include "common/notice/notice_client.h"
#include "common/notice/notice_content.h"
#include "pagekit/panelkit/app_seams.h"
#include "color/color_scheme.h"
#include "widgets/theme.h"

#include <algorithm>

#include <QQuickTextDocument>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QUrl>

namespace richtext {

namespace {

// Writes #rrggbb and drops any alpha, so a translucent colour has to be blended with over() first.
QString css(const QColor &color) { return color.name(QColor::HexRgb); }

// Six significant digits keep floating-point residue out of the sheet: 1.65 * 14 is written as
// 23.1px.
QString px(double value) { return QString::number(value, 'g', 6) + QStringLiteral("px"); }

// Body text is 14 px. A line height in per cent would apply to the font's
// own line spacing (about 1.4 times its size), not to its size: 160 % would
// put wrapped lines 32 px apart. As pixels it gives the intended distance;
// a line with larger characters still grows to hold them.
constexpr double kBodyPixels = 14;
QString lineHeight(double factor) { return px(factor * kBodyPixels); }

// With DotMatchesEverything a "(.*?)" also spans line breaks, which the button patterns need for
// labels written over several lines.
QRegularExpression ci(const QString &pattern)
{
    return QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption
                                           | QRegularExpression::UseUnicodePropertiesOption);
}

// One attribute of a tag's text ("src", "alt"), quoted or bare; entities decoded.
QString attribute(const QString &tag, const QString &name)
{
    // The name must come first or follow white space, so "src" is not found inside "data-src".
    // Three groups take the value in double quotes, in single quotes or bare.
    const QRegularExpression re = ci(QStringLiteral(R"re((?:^|\s)%1\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s"'>]+)))re").arg(name));
    const QRegularExpressionMatch m = re.match(tag);
    if (!m.hasMatch())
        return {};
    // The group that took part has a start, even when it is empty: alt="" ends here with an empty
    // value, not with the next group.
    for (int i = 1; i <= 3; ++i)
        if (m.capturedStart(i) >= 0)
            return notices::decodeEntities(m.captured(i)).trimmed();
    return {};
}

// Decides whether a run between images is worth a segment. Leftovers such as "</p><p>" have no
// text and are dropped; a table, a rule or a list item counts even without text.
bool showsSomething(const QString &html)
{
    static const QRegularExpression boxes = ci(QStringLiteral(R"(<(table|hr|li)\b)"));
    return !notices::stripHtml(html).isEmpty() || boxes.match(html).hasMatch();
}

} // namespace

// Blends a colour onto an opaque ground and returns an opaque colour. The colour's own alpha
// multiplies the given one: alpha 0.5 with a half-transparent colour leaves a quarter of it and
// three quarters of base. The alpha of base is not looked at.
QColor over(const QColor &color, double alpha, const QColor &base)
{
    const double a = std::clamp(alpha * color.alphaF(), 0.0, 1.0);
    return QColor::fromRgbF(float(color.redF() * a + base.redF() * (1 - a)), float(color.greenF() * a + base.greenF() * (1 - a)),
                            float(color.blueF() * a + base.blueF() * (1 - a)));
}

// The sheet for notices. Its rt- classes belong to the tables that boxesAsTables() writes, so a
// class renamed in one place has to be renamed in the other. Heading sizes come from the theme
// through StyleColors, while body text stays at 14px; dialog adds only the margins around images.
QString noticeStyleSheet(const StyleColors &c, bool dialog)
{
    // Used for the background of inline code; head cells get their colour from boxesAsTables().
    const QString tableHead = css(over(c.surfaceContainerHighest, 0.5, c.base));
    QString s;
    s += QStringLiteral("body { margin: 0; padding: 0; font-size: 14px; color: %1; line-height: %2; }\n").arg(css(c.onSurface), lineHeight(1.6));
    s += QStringLiteral("div { margin: 0; padding: 0; }\n");
    s += QStringLiteral("a { color: %1; text-decoration: underline; font-weight: 500; }\n").arg(css(c.primary));
    s += QStringLiteral("p { margin-top: 0; margin-bottom: 8px; line-height: %1; }\n").arg(lineHeight(1.6));
    s += QStringLiteral("strong { font-weight: 700; color: %1; }\n").arg(css(c.primary));
    s += QStringLiteral("b { font-weight: 700; }\n");
    s += QStringLiteral("h1 { font-size: %1; font-weight: 700; margin-top: 16px; margin-bottom: 8px; color: %2; }\n").arg(px(c.headlineSmall), css(c.onSurface));
    s += QStringLiteral("h2 { font-size: %1; font-weight: 700; margin-top: 12px; margin-bottom: 6px; color: %2; }\n").arg(px(c.titleLarge), css(c.onSurface));
    s += QStringLiteral("h3 { font-size: %1; font-weight: 700; margin-top: 8px; margin-bottom: 4px; color: %2; }\n").arg(px(c.titleMedium), css(c.onSurface));
    s += QStringLiteral("h4 { font-size: %1; font-weight: 700; margin-top: 8px; margin-bottom: 4px; color: %2; }\n").arg(px(c.titleSmall), css(c.onSurface));
    s += QStringLiteral("ul, ol { margin-top: 4px; margin-bottom: 4px; }\n");
    s += QStringLiteral("li { margin-bottom: 2px; line-height: %1; }\n").arg(lineHeight(1.6));
    s += QStringLiteral("table { margin-top: 8px; margin-bottom: 8px; }\n");
    s += QStringLiteral("th { padding-top: 4px; padding-bottom: 4px; padding-left: 6px; padding-right: 6px; font-weight: 700; }\n");
    s += QStringLiteral("td { padding-top: 4px; padding-bottom: 4px; padding-left: 6px; padding-right: 6px; }\n");
    s += QStringLiteral("code { font-family: \"JetBrainsMono\", monospace; font-size: 13px; background-color: %1; }\n").arg(tableHead);
    s += QStringLiteral("pre { margin: 0; font-family: \"JetBrainsMono\", monospace; }\n");
    s += QStringLiteral("table.rt-box { margin-top: 8px; margin-bottom: 8px; }\n");
    s += QStringLiteral("td.rt-quote { padding-left: 8px; color: %1; font-style: italic; }\n").arg(css(c.onSurfaceVariant));
    s += QStringLiteral("td.rt-pre { padding: 8px; }\n");
    s += QStringLiteral("td.rt-head { padding-top: 4px; padding-bottom: 4px; padding-left: 6px; padding-right: 6px; font-weight: 700; }\n");
    s += QStringLiteral("hr { margin-top: 12px; margin-bottom: 12px; }\n");
    if (dialog)
        s += QStringLiteral("img { margin-top: 8px; margin-bottom: 8px; }\n");
    return s;
}

// One source for the code background, so that the sheet, the bar boxes and the tables around
// preformatted text agree in colour.
QColor articleCodeBackground(const StyleColors &c) { return over(c.surfaceContainerHighest, 0.55, c.base); }

// Shared by the one-click box and the head cells of an article.
QColor articleTint(const StyleColors &c) { return over(c.primaryContainer, 0.35, c.base); }

// The sheet for articles. It styles the class names found in article HTML as well as the rt-
// classes of the tables that replace some of those boxes, so one look can have two rules: the
// padding of 14px stands in both .info-box and td.rt-box and should change in both.
QString articleStyleSheet(const StyleColors &c)
{
    const QString text = css(c.onSurface);
    const QString muted = css(c.onSurfaceVariant);
    const QString primary = css(c.primary);
    const QString code = css(articleCodeBackground(c));
    const QString tint = css(articleTint(c));
    // Joins the finished body by concatenation, so place markers have to be filled in before the
    // call.
    auto rule = [](const char *selector, const QString &body) { return QString::fromLatin1(selector) + QStringLiteral(" { ") + body + QStringLiteral(" }\n"); };
    QString s;
    s += rule("body", QStringLiteral("margin: 0; padding: 0; font-size: 14px; color: %1; line-height: %2;").arg(text, lineHeight(1.65)));
    s += rule("div", QStringLiteral("margin: 0; padding: 0; color: %1;").arg(text));
    s += rule("span", QStringLiteral("color: %1;").arg(text));
    s += rule("a", QStringLiteral("color: %1; text-decoration: underline; font-weight: 500;").arg(primary));
    s += rule(".html-import-btn", QStringLiteral("display: block; margin-top: 12px; margin-bottom: 12px; text-decoration: none;"));
    s += rule(".html-btn", QStringLiteral("display: block; padding-left: 20px; padding-right: 20px; padding-top: 12px; padding-bottom: 12px; "
                                          "background-color: %1; color: %2; font-weight: 700; text-align: center; text-decoration: none;")
                               .arg(primary, css(c.onPrimary)));
    s += rule(".container", QStringLiteral("padding: 0; margin: 0;"));
    s += rule(".custom-html-style", QStringLiteral("margin: 0; padding: 0; width: auto;"));
    s += rule(".info-box", QStringLiteral("padding: 14px; margin-top: 12px; margin-bottom: 12px; background-color: %1; border-left: 4px solid %2;").arg(code, primary));
    s += rule(".oneclick-block", QStringLiteral("padding: 16px; margin-top: 16px; margin-bottom: 16px; background-color: %1; border: 1.5px solid %2; "
                                                "text-align: center;")
                                     .arg(tint, css(over(c.primary, 0.5, c.base))));
    s += rule(".faq-item", QStringLiteral("padding: 14px; margin-top: 10px; margin-bottom: 10px; background-color: %1; border-left: 4px solid %2;").arg(code, primary));
    s += rule(".faq-question", QStringLiteral("font-weight: 700; font-size: 16px; margin-bottom: 8px; color: %1;").arg(text));
    s += rule(".faq-answer", QStringLiteral("color: %1; line-height: %2;").arg(muted, lineHeight(1.65)));
    s += rule(".tutorial-image", QStringLiteral("margin-top: 12px; margin-bottom: 12px; text-align: center;"));
    s += rule(".step-text", QStringLiteral("margin-bottom: 12px;"));
    s += rule(".step-image", QStringLiteral("margin-top: 12px; margin-bottom: 12px;"));
    s += rule("p", QStringLiteral("margin-top: 0; margin-bottom: 12px; line-height: %1; color: %2;").arg(lineHeight(1.65), text));
    s += rule("strong", QStringLiteral("font-weight: 700; color: %1;").arg(primary));
    s += rule("b", QStringLiteral("font-weight: 700; color: %1;").arg(text));
    s += rule("h1", QStringLiteral("font-size: %1; font-weight: 700; margin-top: 20px; margin-bottom: 12px; color: %2;").arg(px(c.headlineSmall), text));
    s += rule("h2", QStringLiteral("font-size: %1; font-weight: 700; margin-top: 18px; margin-bottom: 10px; color: %2;").arg(px(c.titleLarge), text));
    s += rule("h3", QStringLiteral("font-size: %1; font-weight: 700; margin-top: 14px; margin-bottom: 8px; color: %2;").arg(px(c.titleMedium), text));
    s += rule("h4", QStringLiteral("font-size: %1; font-weight: 700; margin-top: 12px; margin-bottom: 6px; color: %2;").arg(px(c.titleSmall), text));
    s += rule("ul", QStringLiteral("margin-top: 6px; margin-bottom: 6px;"));
    s += rule("ol", QStringLiteral("margin-top: 6px; margin-bottom: 6px;"));
    s += rule("li", QStringLiteral("margin-bottom: 8px; line-height: %1;").arg(lineHeight(1.65)));
    s += rule("hr", QStringLiteral("margin-top: 16px; margin-bottom: 16px; border-top: 1px solid %1;").arg(css(over(c.outline, 0.45, c.base))));
    // Borders of the text's tables are table and cell attributes (boxesAsTables):
    // as styles they would frame every box drawn as a table too.
    s += rule("table", QStringLiteral("margin-top: 10px; margin-bottom: 10px;"));
    // The tint of head cells is their cell colour (boxesAsTables): as a style
    // the renderer would paint it behind the text only.
    s += rule("th", QStringLiteral("padding-left: 8px; padding-right: 8px; padding-top: 6px; padding-bottom: 6px; font-weight: 700;"));
    s += rule("td", QStringLiteral("padding-left: 8px; padding-right: 8px; padding-top: 6px; padding-bottom: 6px;"));
    s += rule("code", QStringLiteral("background-color: %1; font-size: 13px; font-family: \"JetBrainsMono\", monospace;").arg(code));
    s += rule("pre", QStringLiteral("padding: 10px; margin-top: 10px; margin-bottom: 10px; background-color: %1; font-family: \"JetBrainsMono\", monospace;").arg(code));
    s += rule("blockquote", QStringLiteral("margin-top: 10px; margin-bottom: 10px; padding-left: 10px; border-left: 3px solid %1; color: %2; font-style: italic;")
                                .arg(css(over(c.primary, 0.6, c.base)), muted));
    s += rule("img", QStringLiteral("margin-top: 10px; margin-bottom: 10px;"));
    // The forms the boxes above take in this renderer (see articleBoxesAsTables).
    s += rule("td.rt-quote", QStringLiteral("padding-left: 10px; padding-right: 0; padding-top: 0; padding-bottom: 0; color: %1; font-style: italic;").arg(muted));
    s += rule("td.rt-bar", QStringLiteral("padding-top: 0; padding-right: 0; padding-bottom: 0;"));
    s += rule("td.rt-line", QStringLiteral("padding: 0;"));
    s += rule("td.rt-pre", QStringLiteral("padding: 10px;"));
    s += rule("td.rt-head", QStringLiteral("padding-left: 8px; padding-right: 8px; padding-top: 6px; padding-bottom: 6px; font-weight: 700;"));
    s += rule("td.rt-box", QStringLiteral("padding: 14px;"));
    s += rule("td.rt-oneclick", QStringLiteral("padding: 16px;"));
    s += rule("td.rt-button", QStringLiteral("padding-left: 20px; padding-right: 20px; padding-top: 12px; padding-bottom: 12px;"));
    return s;
}

namespace {

// A box with a coloured bar down its left side: a table in the bar's colour
// whose one cell leaves the bar's width free on the left and holds the box
// (a table itself, in the box's colour). A bar cell of its own would be
// painted only as high as its own text: the text item paints a cell's colour
// behind the cell's lines. Neither table has margins: the renderer paints a
// table's margins in its colour. boxStyle: the inner table's margins.
QString barBoxOpen(const QColor &bar, int width, const QColor &box, const QString &boxStyle = QString())
{
    // Leaves its inner table open: the caller adds the "<tr><td>" and the content, then
    // barBoxClose(). The width becomes the left padding of the outer cell, so 4 shows 4px of the
    // outer table's colour.
    return QStringLiteral("<table class=\"rt-bar\" width=\"100%\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\" bgcolor=\"%1\" "
                          "style=\"margin-top: 0; margin-bottom: 0\">"
                          "<tr><td class=\"rt-bar\" style=\"padding-left: %2px; padding-top: 0; padding-right: 0; padding-bottom: 0\">"
                          "<table class=\"rt-box\" width=\"100%\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\" bgcolor=\"%3\" style=\"%4\">")
        .arg(css(bar))
        .arg(width)
        .arg(css(box), boxStyle.isEmpty() ? QStringLiteral("margin-top: 0; margin-bottom: 0") : boxStyle);
}

// Closes the caller's cell and row, the inner table, and then the same three levels of the outer
// one.
QString barBoxClose() { return QStringLiteral("</td></tr></table></td></tr></table>"); }

// The end of the div element whose opening tag ends at `from` (nested divs
// counted): the start and end of its closing tag, or the text's end.
std::pair<qsizetype, qsizetype> matchingDivClose(const QString &html, qsizetype from)
{
    static const QRegularExpression divTag = ci(QStringLiteral(R"(<(/?)div\b[^>]*>)"));
    // Starts at 1 for the div already open. In "a<div>b</div>c</div>" the depth goes 2, 1, 0, so
    // the second closing tag is the one returned.
    int depth = 1;
    auto it = divTag.globalMatch(html, from);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        depth += m.captured(1).isEmpty() ? 1 : -1;
        if (depth == 0)
            return {m.capturedStart(), m.capturedEnd()};
    }
    // For a div that is never closed an empty span at the end is returned, so the caller takes the
    // rest of the text as the content of the box.
    return {html.size(), html.size()};
}

// Replaces the three kinds of box div by tables and leaves other divs as they are. "last" marks
// how far the input has been copied to the output and "pos" where the search goes on; they part
// when a div is passed over, and its text is then copied with the next box or at the end.
QString articleClassDivs(const QString &html, const StyleColors &c)
{
    static const QRegularExpression open = ci(QStringLiteral(R"re(<div\b[^>]*?\bclass\s*=\s*"([^"]*)"[^>]*>)re"));
    QString out;
    qsizetype last = 0;
    qsizetype pos = 0;
    while (true) {
        const QRegularExpressionMatch m = open.match(html, pos);
        if (!m.hasMatch())
            break;
        // The attribute is split into names, so "info-box wide" is a box while "info-box-wide" is
        // not.
        const QStringList classes = m.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const bool info = classes.contains(QLatin1String("info-box"));
        const bool faq = classes.contains(QLatin1String("faq-item"));
        const bool oneclick = classes.contains(QLatin1String("oneclick-block"));
        if (!info && !faq && !oneclick) {
            // Only the opening tag is stepped over, so a box nested in an ordinary div is still
            // found.
            pos = m.capturedEnd();
            continue;
        }
        const auto [closeStart, closeEnd] = matchingDivClose(html, m.capturedEnd());
        // The search resumes behind the closing tag, so boxes inside this one are converted here
        // by recursion or not at all.
        const QString inner = articleClassDivs(html.mid(m.capturedEnd(), closeStart - m.capturedEnd()), c);
        out += QStringView(html).mid(last, m.capturedStart() - last);
        // Decides the form when a div carries several of the classes: one-click comes before the
        // bar box.
        if (oneclick) {
            out += QStringLiteral("<table class=\"rt-box\" width=\"100%\" border=\"1.5\" cellspacing=\"0\" cellpadding=\"0\" bgcolor=\"%1\" "
                                  "style=\"border-style: solid; border-color: %2; border-collapse: collapse\">"
                                  "<tr><td class=\"rt-oneclick\" align=\"center\">")
                       .arg(css(articleTint(c)), css(over(c.primary, 0.5, c.base)));
        } else {
            // No margins on the table: the renderer paints them in the table's
            // colour. The paragraphs around give the room.
            out += barBoxOpen(c.primary, 4, articleCodeBackground(c)) + QStringLiteral("<tr><td class=\"rt-box\">");
        }
        out += inner;
        out += oneclick ? QStringLiteral("</td></tr></table>") : barBoxClose();
        // Both marks move behind the closing div tag, which is thereby left out; the table's
        // closing tags take its place.
        last = pos = closeEnd;
    }
    out += QStringView(html).mid(last);
    return out;
}

} // namespace

// Rewrites the parts only articles have: buttons, rules and the classed boxes. It has to run on
// cleaned HTML and before boxesAsTables(), whose table pattern would otherwise be applied before
// these tables exist.
QString articleBoxesAsTables(const QString &html, const StyleColors &c)
{
    static const QRegularExpression linkedButton =
        ci(QStringLiteral(R"re(<a\b([^>]*?)\s*class="html-import-btn"([^>]*)>\s*<span class="html-btn"[^>]*>(.*?)</span>\s*</a>)re"));
    static const QRegularExpression loneButton = ci(QStringLiteral(R"re(<span class="html-btn"[^>]*>(.*?)</span>)re"));
    static const QRegularExpression rule = ci(QStringLiteral(R"(<hr\b[^>]*>)"));
    // Matches a link that has no href anywhere in its opening tag; the group keeps its other
    // attributes.
    static const QRegularExpression noAddress = ci(QStringLiteral(R"(<a(?![^>]*\bhref\s*=)(\s[^>]*)?>)"));
    const QString buttonCell = QStringLiteral("<table class=\"rt-button\" width=\"100%\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\" "
                                              "bgcolor=\"%1\"><tr><td class=\"rt-button\" align=\"center\">")
                                   .arg(css(c.primary));
    const QString label = QStringLiteral("color: %1; font-weight: 700; text-decoration: none").arg(css(c.onPrimary));
    QString out = html;
    // Done first, so that a button link without an address has one before its tag is rebuilt.
    // linkAddress() turns this address back into no value.
    out.replace(noAddress, QStringLiteral("<a href=\"%1\"\\1>").arg(QString::fromLatin1(kNoAddressLink)));
    // Linked buttons go before lone ones. The replacement leaves no "html-btn" span behind, so the
    // next pattern does not match them again; the other way round, the table would end up inside
    // the link.
    out.replace(linkedButton, buttonCell + QStringLiteral("<a\\1\\2 style=\"%1\">\\3</a></td></tr></table>").arg(label));
    out.replace(loneButton, buttonCell + QStringLiteral("<span style=\"%1\">\\1</span></td></tr></table>").arg(label));
    // The cell needs a character because its colour is painted behind its lines; the font size of
    // 1px keeps that line thin.
    out.replace(rule, QStringLiteral("<table class=\"rt-rule\" width=\"100%\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\">"
                                     "<tr><td class=\"rt-line\" bgcolor=\"%1\" style=\"font-size: 1px\">&nbsp;</td></tr></table>")
                               .arg(css(over(c.outline, 0.45, c.base))));
    return articleClassDivs(out, c);
}

// Repeats the factors of the two sheets, 1.6 * 14 = 22.4 and 1.65 * 14 = 23.1. A factor changed
// there has to be changed here, or lines spaced by spaceLooseLines() differ from those spaced by
// the sheet.
double bodyLineHeight(bool article) { return (article ? 1.65 : 1.6) * kBodyPixels; }

// Gives blocks that came out of the HTML without a line height the spacing of the body text. It
// works on the loaded document, so it has to run after setHtml(). Only formats change, no blocks
// are added or removed, so walking on with next() stays valid.
void spaceLooseLines(QTextDocument *document, double lineHeight)
{
    QTextCursor cursor(document);
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        // Any other type means that the sheet or the text has set a height already, and that one
        // is kept.
        if (format.lineHeightType() != QTextBlockFormat::SingleHeight)
            continue;
        // The cursor has to stand in the block before it can tell whether the block lies in a
        // table; blocks in tables keep their height.
        cursor.setPosition(block.position());
        if (cursor.currentTable())
            continue;
        // A minimum, not a fixed height, so a line with larger characters can still grow.
        format.setLineHeight(lineHeight, QTextBlockFormat::MinimumHeight);
        cursor.setBlockFormat(format);
    }
}

// Puts a ResourceGate between the document and its owner, since a text document asks its parent
// for resources. The parent is checked first, so repeated rendering into the same document adds no
// second gate.
void refuseResources(QTextDocument *document)
{
    if (!document || qobject_cast<ResourceGate *>(document->parent()))
        return;
    // The gate takes the document's place under its owner, so both still go
    // with the owner.
    auto *gate = new ResourceGate(document->parent());
    document->setParent(gate);
}

QVariant ResourceGate::loadResource(int, const QUrl &)
{
    // Not null: a null answer lets the document read the address from disk
    // and a Qt Quick text item's document fetch it. Bytes that are neither
    // a picture nor a rule draw nothing.
    return QVariant(QByteArray(" "));
}

// First step for notices and articles alike. It comes before the rewriting, so the tables and
// styles added there do not pass through it.
QString dropHiddenContent(const QString &html) { return htmlcontent::sanitizeRichHtml(html); }

namespace {

// Head cells in the tint. The text item paints a cell's colour only behind
// its characters, but a table's colour over the whole table: each head cell
// holds a one-cell table in the tint, without padding of its own, so the tint
// fills the cell. A head cell without its closing tag keeps the colour as
// an attribute.
QString tintedHeadCells(const QString &html, const QColor &tint)
{
    // The word boundary keeps "<thead" from matching.
    static const QRegularExpression headOpen = ci(QStringLiteral(R"(<th\b([^>]*)>)"));
    // Whichever comes first ends the cell: its own closing tag, the next cell, or the end of the
    // row or table.
    static const QRegularExpression cellEnd = ci(QStringLiteral(R"(</th\s*>|<t[hd]\b|</tr\s*>|</table\s*>)"));
    static const QRegularExpression colourAttributes = ci(QStringLiteral(R"re(\s(?:style|bgcolor)\s*=\s*(?:"[^"]*"|'[^']*'|[^\s>]+))re"));
    QString out;
    qsizetype pos = 0;
    while (true) {
        const QRegularExpressionMatch open = headOpen.match(html, pos);
        if (!open.hasMatch())
            break;
        out += QStringView(html).mid(pos, open.capturedStart() - pos);
        pos = open.capturedEnd();
        const QRegularExpressionMatch end = cellEnd.match(html, pos);
        QString attributes = open.captured(1);
        // In "<th>A<td>B" the first hit is "<td", so the cell counts as unclosed. A table nested
        // in a head cell leads here too, through its first cell. The text after the opening tag is
        // copied in the next round.
        if (!end.hasMatch() || !end.captured(0).startsWith(QLatin1String("</th"), Qt::CaseInsensitive)) {
            out += QStringLiteral("<th bgcolor=\"%1\"").arg(css(tint)) + attributes + QLatin1Char('>');
            continue;
        }
        // The cell gets a style of its own below, and a background left on it would compete with
        // the tint.
        attributes.remove(colourAttributes);
        // Both values go in with one arg() call, so a "%2" in the text's own attributes is not
        // taken for a place marker.
        out += QStringLiteral("<th%1 style=\"padding-left: 0; padding-right: 0; padding-top: 0; padding-bottom: 0\">"
                              "<table class=\"rt-head\" width=\"100%\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\" bgcolor=\"%2\" "
                              "style=\"margin-top: 0; margin-bottom: 0\"><tr><td class=\"rt-head\">")
                   .arg(attributes, css(tint));
        out += QStringView(html).mid(pos, end.capturedStart() - pos);
        out += QStringLiteral("</td></tr></table></th>");
        pos = end.capturedEnd();
    }
    out += QStringView(html).mid(pos);
    return out;
}

} // namespace

// Rewrites tables, head cells, quotes and preformatted text into forms the text item can paint.
// Articles use stronger blends than notices, for instance 0.6 against 0.5 for the bar of a quote.
QString boxesAsTables(const QString &html, const StyleColors &c, bool article)
{
    static const QRegularExpression quoteOpen = ci(QStringLiteral(R"(<blockquote\b[^>]*>)"));
    static const QRegularExpression quoteClose = ci(QStringLiteral(R"(</blockquote\s*>)"));
    static const QRegularExpression preOpen = ci(QStringLiteral(R"(<pre\b[^>]*>)"));
    static const QRegularExpression preClose = ci(QStringLiteral(R"(</pre\s*>)"));
    static const QRegularExpression tableOpen = ci(QStringLiteral(R"(<table\b([^>]*)>)"));
    const QColor quoteBar = over(c.primary, article ? 0.6 : 0.5, c.base);
    const QColor preBackground = article ? articleCodeBackground(c) : over(c.surfaceContainerHighest, 0.3, c.base);
    const QColor headBackground = article ? articleTint(c) : over(c.primaryContainer, 0.3, c.base);
    QString out = html;
    // Tables of the text: drawn borders and collapsed cells (the renderer
    // takes these as attributes, not from the style sheet).
    out.replace(tableOpen, QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"0\" "
                                          "style=\"border-collapse: collapse; border-style: solid; border-color: %1\"\\1>")
                               .arg(css(over(c.outline, 0.3, c.base))));
    out = tintedHeadCells(out, headBackground);
    // Opening and closing tags are replaced separately, without pairing them, so a quote inside a
    // quote becomes a table inside a table. The pieces of both replacements must stay in balance.
    out.replace(quoteOpen, barBoxOpen(quoteBar, 3, c.base,
                                      article ? QStringLiteral("margin-top: 10px; margin-bottom: 10px") : QStringLiteral("margin-top: 0; margin-bottom: 0")) +
                               QStringLiteral("<tr><td class=\"rt-quote\" style=\"color: %1\">").arg(css(c.onSurfaceVariant)));
    out.replace(quoteClose, barBoxClose());
    // The pre element itself stays inside the cell, so its white space and line breaks are kept.
    out.replace(preOpen, QStringLiteral("<table class=\"rt-box\" width=\"100%\" cellspacing=\"0\" cellpadding=\"8\" bgcolor=\"%1\"><tr><td class=\"rt-pre\"><pre>")
                             .arg(css(preBackground)));
    out.replace(preClose, QStringLiteral("</pre></td></tr></table>"));
    return out;
}

// Cuts the HTML at its images, in order. "a<img src="x" alt="y">b" gives the HTML "a", the image x
// with the text y, and the HTML "b". An empty input gives an empty list.
QList<Segment> splitSegments(const QString &html)
{
    static const QRegularExpression img = ci(QStringLiteral(R"(<img\b([^>]*)>)"));
    QList<Segment> out;
    QString run;
    auto flush = [&out, &run]() {
        // Called before each image and once at the end; the run is cleared whether or not it was
        // worth a segment.
        if (showsSomething(run))
            out.append(Segment{Segment::Html, run, {}, {}});
        run.clear();
    };
    qsizetype last = 0;
    auto it = img.globalMatch(html);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        run += QStringView(html).mid(last, m.capturedStart() - last);
        // Set before the source is looked at, so the tag of an image without one is dropped and
        // the text on both sides stays in one run: "a<img>b" gives just "ab".
        last = m.capturedEnd();
        // An image without a source leaves nothing behind.
        const QString src = attribute(m.captured(1), QStringLiteral("src"));
        if (src.isEmpty())
            continue;
        flush();
        out.append(Segment{Segment::Image, {}, src, attribute(m.captured(1), QStringLiteral("alt"))});
    }
    run += QStringView(html).mid(last);
    flush();
    return out;
}

// The path for notices. Cutting comes last, so the tables are already written when the images are
// taken out.
QList<Segment> prepareSegments(const QString &html, const StyleColors &c)
{
    const QString visible = dropHiddenContent(html);
    const QString boxed = boxesAsTables(visible, c);
    return splitSegments(boxed);
}

QList<Segment> prepareArticleSegments(const QString &content, const StyleColors &c)
{
    // The embedded data is resolved before the cleaning, so that what it yields is cleaned as
    // well.
    const QString visible = dropHiddenContent(htmlcontent::resolveRichHtmlData(content));
    // The inner call goes first, so quotes and tables inside an article's boxes are rewritten
    // along with the rest.
    const QString boxed = boxesAsTables(articleBoxesAsTables(visible, c), c, true);
    return splitSegments(boxed);
}

} // namespace richtext

RichHtml::RichHtml(QObject *parent) : QObject(parent)
{
    // Both signals need a full rebuild: colours are written into the segments as well as the
    // sheet, and the text scale changes the heading sizes. Without a theme nothing is connected.
    if (Theme *theme = Theme::instance()) {
        connect(theme, &Theme::colorsChanged, this, &RichHtml::rebuild);
        connect(theme, &Theme::textScaleChanged, this, &RichHtml::rebuild);
    }
}

// htmlChanged() goes out before the rebuild, so a handler of it still sees the old segments;
// segmentsChanged() tells when the new ones are ready. The other setters keep the same order and
// share the signal.
void RichHtml::setHtml(const QString &html)
{
    if (m_html == html)
        return;
    m_html = html;
    emit htmlChanged();
    rebuild();
}

// Affects only the notice sheet; in an article the flag changes nothing that is drawn.
void RichHtml::setDialog(bool dialog)
{
    if (m_dialog == dialog)
        return;
    m_dialog = dialog;
    emit htmlChanged();
    rebuild();
}

// Switches the sheet, the preparation of the segments and the line height used by render(), so
// pieces taken before the switch should not be rendered after it.
void RichHtml::setArticle(bool article)
{
    if (m_article == article)
        return;
    m_article = article;
    emit htmlChanged();
    rebuild();
}

// The base is the ground on which the tints are blended, and those are written into the segments
// as finished colours, so a new sheet alone would not do.
void RichHtml::setBaseColor(const QColor &color)
{
    if (m_base == color)
        return;
    m_base = color;
    emit htmlChanged();
    rebuild();
}

// Collects what the sheets and the rewriting need from the theme. Without a theme the StyleColors
// come back as constructed.
richtext::StyleColors RichHtml::colors() const
{
    richtext::StyleColors c;
    Theme *theme = Theme::instance();
    if (!theme)
        return c;
    ColorScheme *s = theme->colors();
    // An unset base colour falls back to the surface of the theme.
    c.base = m_base.isValid() ? m_base : s->surface();
    c.onSurface = s->onSurface();
    c.onSurfaceVariant = s->onSurfaceVariant();
    c.primary = s->primary();
    c.primaryContainer = s->primaryContainer();
    c.outline = s->outline();
    c.surfaceContainerHighest = s->surfaceContainerHighest();
    c.onPrimary = s->onPrimary();
    c.outlineVariant = s->outlineVariant();
    c.error = s->error();
    c.errorContainer = s->errorContainer();
    c.onErrorContainer = s->onErrorContainer();
    // A font has its size in pixels or in points, and the other one reads -1. Points are taken
    // over as the same number of pixels; the fallback serves a font with neither.
    auto size = [](const QFont &font, double fallback) {
        if (font.pixelSize() > 0)
            return double(font.pixelSize());
        return font.pointSizeF() > 0 ? font.pointSizeF() : fallback;
    };
    // Not read from a theme font but scaled here: a text scale of 1.5 gives 36.
    c.headlineSmall = 24 * theme->textScale();
    c.titleLarge = size(theme->titleLarge(), 20);
    c.titleMedium = size(theme->titleMedium(), m_article ? 17 : 16);
    c.titleSmall = size(theme->titleSmall(), m_article ? 15 : 14);
    return c;
}

void RichHtml::rebuild()
{
    // Read once, so that the sheet and the segments are made from the same colours.
    const richtext::StyleColors c = colors();
    m_styleSheet = m_article ? richtext::articleStyleSheet(c) : richtext::noticeStyleSheet(c, m_dialog);
    m_segments.clear();
    const QList<richtext::Segment> segments = m_article ? richtext::prepareArticleSegments(m_html, c) : richtext::prepareSegments(m_html, c);
    for (const richtext::Segment &segment : segments) {
        // Each row has all four keys, whatever its kind; those that do not apply hold empty
        // strings.
        QVariantMap row;
        row.insert(QStringLiteral("kind"), segment.kind == richtext::Segment::Image ? QStringLiteral("image") : QStringLiteral("html"));
        row.insert(QStringLiteral("html"), segment.html);
        row.insert(QStringLiteral("src"), segment.src);
        row.insert(QStringLiteral("alt"), segment.alt);
        m_segments.append(row);
    }
    // Sent last, when the sheet and the list are both complete, so a handler may call render() at
    // once.
    emit segmentsChanged();
}

// Loads one HTML piece into a text item's document. It uses the sheet of the last rebuild, so the
// piece should come from the current segments.
void RichHtml::render(QQuickTextDocument *document, const QString &html) const
{
    if (!document || !document->textDocument())
        return;
    QTextDocument *doc = document->textDocument();
    // The gate has to be in place before any HTML is loaded, or the document could look up
    // addresses through its former parent.
    richtext::refuseResources(doc);
    // A default style sheet applies only to HTML set afterwards, so it goes before setHtml().
    doc->setDefaultStyleSheet(m_styleSheet);
    doc->setHtml(html);
    richtext::spaceLooseLines(doc, richtext::bodyLineHeight(m_article));
}

// False means that nothing was opened: the address was turned down, no opener is installed, or the
// opener itself reported failure.
bool RichHtml::openLink(const QString &address) const
{
    if (!notices::isOpenableLink(address))
        return false;
    UrlOpener *opener = appSeams().urlOpener;
    if (!opener)
        return false;
    return opener->open(QUrl(notices::scriptTrim(address)));
}

// Gives an invalid value for the address that articleBoxesAsTables() puts on links without one, so
// such a link reads as having none; other addresses come back unchanged.
QVariant RichHtml::linkAddress(const QString &link) const
{
    if (link == QLatin1String(richtext::kNoAddressLink))
        return {};
    return link;
}
