/*
 * Converts notice HTML into pieces that a Qt text document can draw, with the theme's colours and
 * sizes written into them. Hidden content is removed, quotes and code blocks become tables, and
 * the result is cut at its images into HTML and image segments. RichHtml repeats this whenever its
 * text, dialog flag, base colour or the theme changes, and publishes the segments for QML.
 * render() then loads one HTML piece into a document with the matching style sheet, and openLink()
 * passes on addresses that the notice rules accept.
 */
#include "views/richtext/rich_html.h"

#include "common/notice/notice_client.h"
#include "common/notice/notice_content.h"
#include "views/panelkit/app_seams.h"
#include "color/color_scheme.h"
#include "widgets/theme.h"

#include <algorithm>

#include <QQuickTextDocument>
#include <QRegularExpression>
#include <QTextDocument>
#include <QUrl>

namespace richtext {

namespace {

// Drops the alpha channel, so translucent colours must be blended with over() before they come
// here.
QString css(const QColor &color) { return color.name(QColor::HexRgb); }

// Six significant digits hide floating-point noise: 24 * 1.1 is written as 26.4px.
QString px(double value) { return QString::number(value, 'g', 6) + QStringLiteral("px"); }

QRegularExpression ci(const QString &pattern)
{
    // The dot also matches line breaks, which the patterns for blocks and comments need to span
    // several lines.
    return QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption
                                           | QRegularExpression::UseUnicodePropertiesOption);
}

// One attribute of a tag's text ("src", "alt"), quoted or bare; entities decoded.
QString attribute(const QString &tag, const QString &name)
{
    // The name must stand at the start or after white space, so "src" is not found inside
    // "data-src". The three groups take a double-quoted, a single-quoted or a bare value, and only
    // one of them takes part in a match.
    const QRegularExpression re = ci(QStringLiteral(R"re((?:^|\s)%1\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s"'>]+)))re").arg(name));
    const QRegularExpressionMatch m = re.match(tag);
    if (!m.hasMatch())
        return {};
    for (int i = 1; i <= 3; ++i)
        if (m.capturedStart(i) >= 0)
            return notices::decodeEntities(m.captured(i)).trimmed();
    return {};
}

bool showsSomething(const QString &html)
{
    // Tables, rules and list items draw something even without text, so stripping the tags alone
    // would lose them.
    static const QRegularExpression boxes = ci(QStringLiteral(R"(<(table|hr|li)\b)"));
    return !notices::stripHtml(html).isEmpty() || boxes.match(html).hasMatch();
}

} // namespace

QColor over(const QColor &color, double alpha, const QColor &base)
{
    // The colour's own alpha multiplies the given one, and the result is opaque. Black at 0.5 over
    // white gives 0.5 per channel, a mid grey.
    const double a = std::clamp(alpha * color.alphaF(), 0.0, 1.0);
    return QColor::fromRgbF(float(color.redF() * a + base.redF() * (1 - a)), float(color.greenF() * a + base.greenF() * (1 - a)),
                            float(color.blueF() * a + base.blueF() * (1 - a)));
}

QString noticeStyleSheet(const StyleColors &c, bool dialog)
{
    // Used below as the background of inline code; header cells get their colour in
    // boxesAsTables().
    const QString tableHead = css(over(c.surfaceContainerHighest, 0.5, c.base));
    QString s;
    // The percent sign in 160% survives arg(), because a placeholder needs a digit after the sign.
    s += QStringLiteral("body { margin: 0; padding: 0; font-size: 14px; color: %1; line-height: 160%; }\n").arg(css(c.onSurface));
    s += QStringLiteral("div { margin: 0; padding: 0; }\n");
    s += QStringLiteral("a { color: %1; text-decoration: underline; font-weight: 500; }\n").arg(css(c.primary));
    s += QStringLiteral("p { margin-top: 0; margin-bottom: 8px; line-height: 160%; }\n");
    s += QStringLiteral("strong { font-weight: 700; color: %1; }\n").arg(css(c.primary));
    s += QStringLiteral("b { font-weight: 700; }\n");
    s += QStringLiteral("h1 { font-size: %1; font-weight: 700; margin-top: 16px; margin-bottom: 8px; color: %2; }\n").arg(px(c.headlineSmall), css(c.onSurface));
    s += QStringLiteral("h2 { font-size: %1; font-weight: 700; margin-top: 12px; margin-bottom: 6px; color: %2; }\n").arg(px(c.titleLarge), css(c.onSurface));
    s += QStringLiteral("h3 { font-size: %1; font-weight: 700; margin-top: 8px; margin-bottom: 4px; color: %2; }\n").arg(px(c.titleMedium), css(c.onSurface));
    s += QStringLiteral("h4 { font-size: %1; font-weight: 700; margin-top: 8px; margin-bottom: 4px; color: %2; }\n").arg(px(c.titleSmall), css(c.onSurface));
    s += QStringLiteral("ul, ol { margin-top: 4px; margin-bottom: 4px; }\n");
    s += QStringLiteral("li { margin-bottom: 2px; line-height: 160%; }\n");
    s += QStringLiteral("table { margin-top: 8px; margin-bottom: 8px; }\n");
    s += QStringLiteral("th { padding-top: 4px; padding-bottom: 4px; padding-left: 6px; padding-right: 6px; font-weight: 700; }\n");
    s += QStringLiteral("td { padding-top: 4px; padding-bottom: 4px; padding-left: 6px; padding-right: 6px; }\n");
    s += QStringLiteral("code { font-family: \"JetBrainsMono\", monospace; font-size: 13px; background-color: %1; }\n").arg(tableHead);
    s += QStringLiteral("pre { margin: 0; font-family: \"JetBrainsMono\", monospace; }\n");
    s += QStringLiteral("table.rt-box { margin-top: 8px; margin-bottom: 8px; }\n");
    // This class and rt-pre below are given to cells by boxesAsTables(), so the names must stay
    // the same in both functions.
    s += QStringLiteral("td.rt-quote { padding-left: 8px; color: %1; font-style: italic; }\n").arg(css(c.onSurfaceVariant));
    s += QStringLiteral("td.rt-pre { padding: 8px; }\n");
    s += QStringLiteral("hr { margin-top: 12px; margin-bottom: 12px; }\n");
    if (dialog)
        s += QStringLiteral("img { margin-top: 8px; margin-bottom: 8px; }\n");
    return s;
}

QString dropHiddenContent(const QString &html)
{
    // The closing tag must repeat the name that opened the block, and the word boundary keeps
    // "head" from matching a header element.
    static const QRegularExpression blocks = ci(QStringLiteral(R"(<(script|style|head|iframe|object|noscript|template)\b[^>]*>.*?</\1\s*>)"));
    static const QRegularExpression unclosed = ci(QStringLiteral(R"(<(script|style)\b[^>]*>.*$)"));
    static const QRegularExpression comments = ci(QStringLiteral(R"(<!--.*?-->)"));
    QString out = html;
    out.replace(comments, QString());
    out.replace(blocks, QString());
    // Must run after the closed blocks are gone. It cuts from an opening script or style tag to
    // the end of the text, so run earlier it would also take the visible text after a properly
    // closed one.
    out.replace(unclosed, QString());
    return out;
}

// Opening and closing tags are replaced separately, each opening one by a table, row and cell that
// its closing one ends, so nested quotes become nested tables.
QString boxesAsTables(const QString &html, const StyleColors &c)
{
    static const QRegularExpression quoteOpen = ci(QStringLiteral(R"(<blockquote\b[^>]*>)"));
    static const QRegularExpression quoteClose = ci(QStringLiteral(R"(</blockquote\s*>)"));
    static const QRegularExpression preOpen = ci(QStringLiteral(R"(<pre\b[^>]*>)"));
    static const QRegularExpression preClose = ci(QStringLiteral(R"(</pre\s*>)"));
    static const QRegularExpression tableOpen = ci(QStringLiteral(R"(<table\b([^>]*)>)"));
    // The word boundary leaves thead alone. Only the start of the tag is replaced, so a cell's
    // other attributes stay.
    static const QRegularExpression headCell = ci(QStringLiteral(R"(<th\b)"));
    // Blended against the base here, because the attributes receive opaque colours from css().
    const QColor quoteBar = over(c.primary, 0.5, c.base);
    const QColor preBackground = over(c.surfaceContainerHighest, 0.3, c.base);
    QString out = html;
    // Tables of the text: drawn borders and collapsed cells (the renderer
    // takes these as attributes, not from the style sheet).
    out.replace(tableOpen, QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"0\" "
                                          "style=\"border-collapse: collapse; border-style: solid; border-color: %1\"\\1>")
                               .arg(css(over(c.outline, 0.3, c.base))));
    // Text tables and header cells are handled before quotes and code blocks, whose replacements
    // bring in tables of their own; in the other order those would get borders too.
    out.replace(headCell, QStringLiteral("<th bgcolor=\"%1\"").arg(css(over(c.primaryContainer, 0.3, c.base))));
    // The quote's bar is an empty cell, 3 wide, filled with the bar colour beside the cell that
    // holds the text.
    out.replace(quoteOpen, QStringLiteral("<table class=\"rt-box\" width=\"100%\" cellspacing=\"0\" cellpadding=\"0\" style=\"margin-left: 4px\"><tr>"
                                          "<td width=\"3\" bgcolor=\"%1\"></td><td class=\"rt-quote\" style=\"color: %2\">")
                               .arg(css(quoteBar), css(c.onSurfaceVariant)));
    out.replace(quoteClose, QStringLiteral("</td></tr></table>"));
    out.replace(preOpen, QStringLiteral("<table class=\"rt-box\" width=\"100%\" cellspacing=\"0\" cellpadding=\"8\" bgcolor=\"%1\"><tr><td class=\"rt-pre\"><pre>")
                             .arg(css(preBackground)));
    out.replace(preClose, QStringLiteral("</pre></td></tr></table>"));
    return out;
}

// Text, an image and more text give three segments in that order. The pieces between images are
// not parsed as a tree, only cut at the image tags.
QList<Segment> splitSegments(const QString &html)
{
    static const QRegularExpression img = ci(QStringLiteral(R"(<img\b([^>]*)>)"));
    QList<Segment> out;
    QString run;
    auto flush = [&out, &run]() {
        if (showsSomething(run))
            out.append(Segment{Segment::Html, run, {}, {}});
        // Cleared even when nothing was added, so blank markup between two images doesn't leak
        // into the next run.
        run.clear();
    };
    qsizetype last = 0;
    auto it = img.globalMatch(html);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        run += QStringView(html).mid(last, m.capturedStart() - last);
        last = m.capturedEnd();
        // An image without a source leaves nothing behind.
        const QString src = attribute(m.captured(1), QStringLiteral("src"));
        // Skipping the flush lets the text on both sides of such an image join into one segment.
        if (src.isEmpty())
            continue;
        flush();
        out.append(Segment{Segment::Image, {}, src, attribute(m.captured(1), QStringLiteral("alt"))});
    }
    run += QStringView(html).mid(last);
    flush();
    return out;
}

QList<Segment> prepareSegments(const QString &html, const StyleColors &c)
{
    // Comes first so that images inside comments or scripts never become segments.
    const QString visible = dropHiddenContent(html);
    const QString boxed = boxesAsTables(visible, c);
    return splitSegments(boxed);
}

} // namespace richtext

RichHtml::RichHtml(QObject *parent) : QObject(parent)
{
    // Colours and sizes are written into the output as fixed values, so a theme change needs a
    // full rebuild. Without a theme nothing is connected.
    if (Theme *theme = Theme::instance()) {
        connect(theme, &Theme::colorsChanged, this, &RichHtml::rebuild);
        connect(theme, &Theme::textScaleChanged, this, &RichHtml::rebuild);
    }
}

void RichHtml::setHtml(const QString &html)
{
    if (m_html == html)
        return;
    m_html = html;
    // Sent before rebuild(), so listeners still see the old segments at this point;
    // segmentsChanged tells when the new ones are ready. The other two setters keep the same
    // order.
    emit htmlChanged();
    rebuild();
}

void RichHtml::setDialog(bool dialog)
{
    if (m_dialog == dialog)
        return;
    m_dialog = dialog;
    emit htmlChanged();
    rebuild();
}

void RichHtml::setBaseColor(const QColor &color)
{
    if (m_base == color)
        return;
    m_base = color;
    emit htmlChanged();
    rebuild();
}

richtext::StyleColors RichHtml::colors() const
{
    richtext::StyleColors c;
    Theme *theme = Theme::instance();
    // Without a theme the defaults of StyleColors stand.
    if (!theme)
        return c;
    ColorScheme *s = theme->colors();
    // An unset base colour falls back to the theme's surface, the background that translucent
    // colours are blended onto.
    c.base = m_base.isValid() ? m_base : s->surface();
    c.onSurface = s->onSurface();
    c.onSurfaceVariant = s->onSurfaceVariant();
    c.primary = s->primary();
    c.primaryContainer = s->primaryContainer();
    c.outline = s->outline();
    c.surfaceContainerHighest = s->surfaceContainerHighest();
    auto size = [](const QFont &font, double fallback) {
        // A font sized in points reports a pixel size of -1, so its point size is tried next, and
        // then the fallback.
        if (font.pixelSize() > 0)
            return double(font.pixelSize());
        return font.pointSizeF() > 0 ? font.pointSizeF() : fallback;
    };
    // Computed from the text scale instead of a theme font: a scale of 1.25 gives 30.
    c.headlineSmall = 24 * theme->textScale();
    c.titleLarge = size(theme->titleLarge(), 20);
    c.titleMedium = size(theme->titleMedium(), 16);
    c.titleSmall = size(theme->titleSmall(), 14);
    return c;
}

void RichHtml::rebuild()
{
    // The style sheet and the segments both carry colours, so they are made from the same set.
    const richtext::StyleColors c = colors();
    m_styleSheet = richtext::noticeStyleSheet(c, m_dialog);
    m_segments.clear();
    for (const richtext::Segment &segment : richtext::prepareSegments(m_html, c)) {
        QVariantMap row;
        row.insert(QStringLiteral("kind"), segment.kind == richtext::Segment::Image ? QStringLiteral("image") : QStringLiteral("html"));
        row.insert(QStringLiteral("html"), segment.html);
        row.insert(QStringLiteral("src"), segment.src);
        row.insert(QStringLiteral("alt"), segment.alt);
        m_segments.append(row);
    }
    // Sent last, when the style sheet and segments agree, since a listener may call render() at
    // once.
    emit segmentsChanged();
}

void RichHtml::render(QQuickTextDocument *document, const QString &html) const
{
    if (!document || !document->textDocument())
        return;
    QTextDocument *doc = document->textDocument();
    // Must precede setHtml(): Qt applies the default style sheet only to HTML set afterwards, so a
    // document already filled needs another render() after a rebuild.
    doc->setDefaultStyleSheet(m_styleSheet);
    doc->setHtml(html);
}

// Gives false for an address the rules reject, for a missing opener, and when the opener itself
// returns false.
bool RichHtml::openLink(const QString &address) const
{
    if (!notices::isOpenableLink(address))
        return false;
    UrlOpener *opener = appSeams().urlOpener;
    if (!opener)
        return false;
    return opener->open(QUrl(notices::scriptTrim(address)));
}
