/*
 * Turns text that may be HTML, Markdown or plain into markup for a rich text view, and prepares
 * the images it refers to. resolveRichHtmlData trims the text, classifies it with
 * looksLikeMarkdown, and then converts Markdown, reworks HTML through prepareHtmlForRenderer, or
 * escapes plain text into one paragraph. The Markdown route adds alerts, colour swatches, heading
 * ids and emoji in a fixed order. sanitizeRichHtml is a separate pass that resolveRichHtmlData
 * does not run. The functions keep no state between calls except constant tables and compiled
 * patterns.
 */
#include "common/html_content/html_content.h"

#include "common/notice/notice_client.h"
#include "common/notice/notice_content.h"
#include "common/user_agent.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace htmlcontent {

namespace {

// A pattern with script semantics. flags: 'i' case-insensitive, 'm' multi-line
// (anchors at CR, LF and CRLF), 's' dot-all.
QRegularExpression richPattern(const QString &pattern, const char *flags = "")
{
    // Makes classes such as \s and \d match by Unicode property instead of ASCII only.
    QRegularExpression::PatternOptions options = QRegularExpression::UseUnicodePropertiesOption;
    QString prefix;
    for (const char *f = flags; *f; ++f) {
        if (*f == 'i')
            options |= QRegularExpression::CaseInsensitiveOption;
        else if (*f == 'm') {
            options |= QRegularExpression::MultilineOption;
            // PCRE accepts this newline setting only at the very start of a pattern, so it is
            // collected as a prefix and put in front.
            prefix = QStringLiteral("(*ANYCRLF)");
        } else if (*f == 's')
            options |= QRegularExpression::DotMatchesEverythingOption;
    }
    return QRegularExpression(prefix + pattern, options);
}

int richMatchCount(const QRegularExpression &re, const QString &text)
{
    int count = 0;
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        it.next();
        ++count;
    }
    return count;
}

// Trims the left side only: the added "x" shields trailing blanks from the trim and is cut off
// again. " a " becomes " a x", then "a x", then "a "; a blank text ends up empty.
QString richLeftTrim(const QString &text)
{
    const QString trimmed = notices::scriptTrim(text + QStringLiteral("x"));
    return trimmed.left(trimmed.size() - 1);
}

// ---- after the Markdown converter ----

const QHash<QString, QString> &emojiShortCodes()
{
    // Keys are matched exactly, without the surrounding colons. The pattern in
    // replaceEmojiShortCodes admits lower-case letters, digits, "_", "+" and "-", so a key with
    // other characters would never be found.
    static const QHash<QString, QString> codes{
        {QStringLiteral("smile"), QStringLiteral("😄")},
        {QStringLiteral("smiley"), QStringLiteral("😃")},
        {QStringLiteral("grinning"), QStringLiteral("😀")},
        {QStringLiteral("laughing"), QStringLiteral("😆")},
        {QStringLiteral("wink"), QStringLiteral("😉")},
        {QStringLiteral("blush"), QStringLiteral("😊")},
        {QStringLiteral("joy"), QStringLiteral("😂")},
        {QStringLiteral("heart_eyes"), QStringLiteral("😍")},
        {QStringLiteral("thinking"), QStringLiteral("🤔")},
        {QStringLiteral("cry"), QStringLiteral("😢")},
        {QStringLiteral("sweat_smile"), QStringLiteral("😅")},
        {QStringLiteral("sunglasses"), QStringLiteral("😎")},
        {QStringLiteral("heart"), QStringLiteral("❤️")},
        {QStringLiteral("+1"), QStringLiteral("👍")},
        {QStringLiteral("thumbsup"), QStringLiteral("👍")},
        {QStringLiteral("-1"), QStringLiteral("👎")},
        {QStringLiteral("thumbsdown"), QStringLiteral("👎")},
        {QStringLiteral("clap"), QStringLiteral("👏")},
        {QStringLiteral("pray"), QStringLiteral("🙏")},
        {QStringLiteral("point_right"), QStringLiteral("👉")},
        {QStringLiteral("point_down"), QStringLiteral("👇")},
        {QStringLiteral("wave"), QStringLiteral("👋")},
        {QStringLiteral("ok_hand"), QStringLiteral("👌")},
        {QStringLiteral("fire"), QStringLiteral("🔥")},
        {QStringLiteral("rocket"), QStringLiteral("🚀")},
        {QStringLiteral("star"), QStringLiteral("⭐")},
        {QStringLiteral("sparkles"), QStringLiteral("✨")},
        {QStringLiteral("tada"), QStringLiteral("🎉")},
        {QStringLiteral("gift"), QStringLiteral("🎁")},
        {QStringLiteral("bell"), QStringLiteral("🔔")},
        {QStringLiteral("bulb"), QStringLiteral("💡")},
        {QStringLiteral("memo"), QStringLiteral("📝")},
        {QStringLiteral("book"), QStringLiteral("📖")},
        {QStringLiteral("link"), QStringLiteral("🔗")},
        {QStringLiteral("lock"), QStringLiteral("🔒")},
        {QStringLiteral("key"), QStringLiteral("🔑")},
        {QStringLiteral("globe_with_meridians"), QStringLiteral("🌐")},
        {QStringLiteral("iphone"), QStringLiteral("📱")},
        {QStringLiteral("computer"), QStringLiteral("💻")},
        {QStringLiteral("email"), QStringLiteral("📧")},
        {QStringLiteral("warning"), QStringLiteral("⚠️")},
        {QStringLiteral("x"), QStringLiteral("❌")},
        {QStringLiteral("white_check_mark"), QStringLiteral("✅")},
        {QStringLiteral("heavy_check_mark"), QStringLiteral("✔️")},
        {QStringLiteral("question"), QStringLiteral("❓")},
        {QStringLiteral("exclamation"), QStringLiteral("❗")},
        {QStringLiteral("no_entry"), QStringLiteral("⛔")},
        {QStringLiteral("zap"), QStringLiteral("⚡")},
        {QStringLiteral("hourglass"), QStringLiteral("⌛")},
        {QStringLiteral("calendar"), QStringLiteral("📅")},
        {QStringLiteral("moneybag"), QStringLiteral("💰")},
        {QStringLiteral("gear"), QStringLiteral("⚙️")},
        {QStringLiteral("arrow_right"), QStringLiteral("➡️")},
        {QStringLiteral("arrow_left"), QStringLiteral("⬅️")},
        {QStringLiteral("arrow_up"), QStringLiteral("⬆️")},
        {QStringLiteral("arrow_down"), QStringLiteral("⬇️")},
    };
    return codes;
}

// Replaces short codes in text runs, not inside tags, code or pre.
QString replaceEmojiShortCodes(const QString &html)
{
    static const QRegularExpression tag(QStringLiteral("<(/?)([a-zA-Z][a-zA-Z0-9]*)[^>]*>"));
    static const QRegularExpression code(QStringLiteral(":([a-z0-9_+\\-]+):"));
    auto replaceRun = [](const QString &run) {
        QString out;
        qsizetype last = 0;
        auto it = code.globalMatch(run);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            // An unknown code leaves last where it was, so its text is copied unchanged with the
            // next piece.
            const auto found = emojiShortCodes().constFind(m.captured(1));
            if (found == emojiShortCodes().constEnd())
                continue;
            out += QStringView(run).mid(last, m.capturedStart() - last);
            out += *found;
            last = m.capturedEnd();
        }
        out += QStringView(run).mid(last);
        return out;
    };
    QString out;
    int literal = 0; // depth of code and pre elements
    qsizetype last = 0;
    auto it = tag.globalMatch(html);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString run = html.mid(last, m.capturedStart() - last);
        out += literal > 0 ? run : replaceRun(run);
        out += m.captured(0);
        last = m.capturedEnd();
        const QString name = m.captured(2).toLower();
        // Nested elements add up: a pre holding a code reaches depth 2, and replacement resumes
        // after both have closed. The floor of 0 keeps a stray closing tag from cancelling the
        // next opening one.
        if (name == QLatin1String("code") || name == QLatin1String("pre"))
            literal = std::max(0, literal + (m.captured(1).isEmpty() ? 1 : -1));
    }
    const QString rest = html.mid(last);
    out += literal > 0 ? rest : replaceRun(rest);
    return out;
}

// "> [!NOTE]" quotes: the quote gains the alert's class and a title line.
QString markAlertBlocks(const QString &html)
{
    // The marker has to open the quote's first paragraph. The blanks and line break after it are
    // part of the match, so they vanish with it.
    static const QRegularExpression alert = richPattern(QStringLiteral(R"(<blockquote>\s*<p>\[!(NOTE|TIP|IMPORTANT|WARNING|CAUTION)\][ \t]*(?:\r?\n)?)"), "i");
    QString out;
    qsizetype last = 0;
    auto it = alert.globalMatch(html);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString kind = m.captured(1).toLower();
        // "WARNING" gives the class part "warning" and the title "Warning".
        const QString title = kind.left(1).toUpper() + kind.mid(1);
        out += QStringView(html).mid(last, m.capturedStart() - last);
        // The match consumed the opening of the first paragraph, so a new one is opened after the
        // title; the original closing tags then still pair up.
        out += QStringLiteral("<blockquote class=\"markdown-alert markdown-alert-%1\">\n<p class=\"markdown-alert-title\"><b>%2</b></p>\n<p>")
                   .arg(kind, title);
        last = m.capturedEnd();
    }
    out += QStringView(html).mid(last);
    return out;
}

// Colour values written alone in a code span get a small swatch after them.
QString addColourSwatches(const QString &html)
{
    // The value must fill the whole code span: "#fff" and "#A0B1C2" match, "#ffff" does not. The
    // numbers are checked for one to three digits, not for range, so rgb(999,0,0) matches too.
    static const QRegularExpression colour = richPattern(
        QStringLiteral(R"(<code>(#[0-9a-f]{3}|#[0-9a-f]{6}|rgb\(\s*\d{1,3}\s*,\s*\d{1,3}\s*,\s*\d{1,3}\s*\)|hsl\(\s*\d{1,3}\s*,\s*\d{1,3}%\s*,\s*\d{1,3}%\s*\))</code>)"),
        "i");
    QString out = html;
    // The captured value is used twice, once as the visible text and once as the swatch's
    // background.
    out.replace(colour, QStringLiteral("<code>\\1 <span class=\"color-swatch\" style=\"background-color: \\1\">&nbsp;&nbsp;&nbsp;</span></code>"));
    return out;
}

// Headings get ids from their text (lower case, blanks as "-", repeats
// numbered), as the web flavour writes them.
QString addHeadingIds(const QString &html)
{
    // Headings that already carry attributes do not match and stay as they are. The back-reference
    // ties the closing tag to the same level, and dot-all lets the heading text span lines.
    static const QRegularExpression heading = richPattern(QStringLiteral(R"(<h([1-6])>(.*?)</h\1>)"), "s");
    static const QRegularExpression drop = richPattern(QStringLiteral(R"([^\p{L}\p{N}\s_-])"));
    static const QRegularExpression blanks = richPattern(QStringLiteral(R"(\s)"));
    QSet<QString> used;
    QString out;
    qsizetype last = 0;
    auto it = heading.globalMatch(html);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // Inner tags are stripped first so that the slug comes from the visible text: "What's
        // New?" is lowered, loses the apostrophe and question mark, and becomes "whats-new".
        QString slug = notices::stripHtml(m.captured(2)).toLower();
        slug.remove(drop);
        slug.replace(blanks, QStringLiteral("-"));
        QString id = slug;
        // Counting goes on until the id is free, because a numbered form may already belong to
        // another heading. "Notes 1", "Notes", "Notes" give "notes-1", "notes" and "notes-2".
        for (int n = 1; used.contains(id); ++n)
            id = slug + QLatin1Char('-') + QString::number(n);
        used.insert(id);
        out += QStringView(html).mid(last, m.capturedStart() - last);
        out += QStringLiteral("<h%1 id=\"%2\">").arg(m.captured(1), id.toHtmlEscaped()) + m.captured(2) + QStringLiteral("</h") + m.captured(1)
             + QLatin1Char('>');
        last = m.capturedEnd();
    }
    out += QStringView(html).mid(last);
    return out;
}

// ---- the sanitiser ----

QRegularExpression sanitizerPattern(const char *pattern)
{
    // Unlike richPattern, this leaves Unicode properties off, so \s and \b follow ASCII rules
    // here.
    return QRegularExpression(QString::fromLatin1(pattern), QRegularExpression::CaseInsensitiveOption |
                                                                QRegularExpression::DotMatchesEverythingOption);
}

// A tag: "/" for a closing one, its name, its attribute text (quoted values
// may hold ">").
const QRegularExpression &tagPattern()
{
    static const QRegularExpression re = sanitizerPattern(R"re(<(/?)([a-z][a-z0-9:-]*)((?:[^>"']|"[^"]*"|'[^']*')*)>)re");
    return re;
}

// One attribute of an opening tag in two forms: value, decoded for the checks, and raw, the source
// spelling, which lets an untouched attribute be written back unchanged.
struct TagAttribute {
    QString name; // lower case
    QString value; // entities decoded
    QString raw;
};

QList<TagAttribute> tagAttributes(const QString &text)
{
    static const QRegularExpression re = sanitizerPattern(R"re(([^\s"'>/=]+)(?:\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s"'>]+)))?)re");
    QList<TagAttribute> out;
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        QString value;
        // Groups 2 to 4 are the double-quoted, single-quoted and bare forms. At most one takes
        // part in a match and the others report start -1; an attribute without a value keeps the
        // empty string.
        for (int i = 2; i <= 4; ++i)
            if (m.capturedStart(i) >= 0)
                value = m.captured(i);
        out.append({m.captured(1).toLower(), notices::decodeEntities(value), m.captured(0)});
    }
    return out;
}

// These elements have no closing tag, so a search for their end would swallow following content.
// Names are compared as given; callers pass them in lower case.
bool isVoidElement(const QString &name)
{
    static const QSet<QString> names{QStringLiteral("area"),  QStringLiteral("base"),  QStringLiteral("br"),    QStringLiteral("col"),
                                     QStringLiteral("embed"), QStringLiteral("hr"),    QStringLiteral("img"),   QStringLiteral("input"),
                                     QStringLiteral("link"),  QStringLiteral("meta"),  QStringLiteral("param"), QStringLiteral("source"),
                                     QStringLiteral("track"), QStringLiteral("wbr")};
    return names.contains(name);
}

// Tags dropped wherever they stand: those that load something, and stray
// tags of the elements the document never shows (a lone opening one would
// hide the rest of the text).
bool isDroppedTag(const QString &name)
{
    static const QSet<QString> names{QStringLiteral("link"),     QStringLiteral("meta"),   QStringLiteral("base"),
                                     QStringLiteral("head"),     QStringLiteral("title"),  QStringLiteral("script"),
                                     QStringLiteral("style"),    QStringLiteral("iframe"), QStringLiteral("object"),
                                     QStringLiteral("noscript"), QStringLiteral("template")};
    return names.contains(name);
}

// Brings a declaration to one spelling for the checks: "Display : NONE" becomes "display:none".
// The result is used for testing only; filterStyle keeps the declaration as written.
QString compactCss(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar ch : text)
        if (!ch.isSpace())
            out += ch.toLower();
    return out;
}

// A style declaration that could make the document load something: a
// resource function, an import, or anything the check cannot read plainly
// (escapes, comments, entities left undecoded).
bool namesResource(const QString &compactDeclaration)
{
    // Entries are in the form compactCss produces, lower case and without blanks; an entry with a
    // capital or a blank would never match.
    static const char *const words[] = {"url(", "image(", "image-set(", "@import", "expression(", "\\", "/*", "&"};
    for (const char *word : words)
        if (compactDeclaration.contains(QLatin1String(word)))
            return true;
    return false;
}

// The declarations that were kept, and whether one of them hides the element, in which case
// sanitizeRichHtml drops the element instead of writing the style.
struct FilteredStyle {
    QString style;
    bool hides = false;
};

// Judges each declaration on its own and joins the survivors with "; ". From "color:red;
// background:url(a.png); display:none" the result is "color:red; display:none" with hides set.
FilteredStyle filterStyle(const QString &style)
{
    FilteredStyle out;
    QStringList kept;
    for (const QString &declaration : style.split(QLatin1Char(';'))) {
        const QString compact = compactCss(declaration);
        if (compact.isEmpty())
            continue;
        // Testing the prefix also covers "display:none!important".
        if (compact.startsWith(QLatin1String("display:none")))
            out.hides = true;
        if (namesResource(compact))
            continue;
        kept.append(declaration.trimmed());
    }
    out.style = kept.join(QStringLiteral("; "));
    return out;
}

// Encodes a decoded value again for use between double quotes. The ampersand must go first, or the
// ampersands of the entities added below would be escaped a second time.
QString escapeAttribute(const QString &value)
{
    QString out = value;
    out.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    out.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
    out.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    return out;
}

// Where the element whose opening tag ends at `from` ends: after its
// closing tag, before the closing tag of an element around it, or at the
// end of the text.
qsizetype elementEnd(const QString &text, const QString &name, qsizetype from)
{
    // same counts open nested elements with the searched name; open counts the nested elements of
    // every name, those included.
    int same = 0;
    int open = 0;
    qsizetype pos = from;
    while (true) {
        const QRegularExpressionMatch m = tagPattern().match(text, pos);
        if (!m.hasMatch())
            return text.size();
        pos = m.capturedEnd();
        const QString tag = m.captured(2).toLower();
        // Void and self-closed tags hold no content, so they change neither depth.
        if (isVoidElement(tag) || m.captured(3).trimmed().endsWith(QLatin1Char('/')))
            continue;
        if (m.captured(1).isEmpty()) {
            ++open;
            if (tag == name)
                ++same;
            continue;
        }
        if (tag == name) {
            // With no nested namesake open, this closing tag is the searched one, even if other
            // inner elements were never closed.
            if (same == 0)
                return m.capturedEnd();
            --same;
            // A mismatched closing tag may have used up the count already: in a div, then a
            // closing p, then a closing div, open is 0 when the div closes.
            open = std::max(0, open - 1);
            continue;
        }
        // Nothing inside is open, so this tag closes an element around the searched one. Returning
        // its start leaves it in the text: a hidden span without a closing tag ends just before
        // the closing p of its paragraph.
        if (open == 0)
            return m.capturedStart();
        --open;
    }
}

} // namespace

QString sanitizeRichHtml(const QString &html, bool keepImages)
{
    static const QRegularExpression comments = sanitizerPattern(R"(<!--.*?(?:-->|$))");
    static const QRegularExpression blocks =
        sanitizerPattern(R"re(<(script|style|head|title|iframe|object|noscript|template)\b(?:[^>"']|"[^"]*"|'[^']*')*>.*?</\1\s*>)re");
    // Takes everything from an opening script or style to the end of the text, since what follows
    // an unclosed one is code, not prose.
    static const QRegularExpression unclosed = sanitizerPattern(R"(<(?:script|style)\b.*$)");
    QString text = html;
    // The order matters. Comments go first, so tags written inside them do not start a block.
    // Closed blocks go before the unclosed pattern, which would otherwise cut off all text after
    // the first script. "a", a closed style, "b" and an unclosed script leave "ab".
    text.remove(comments);
    text.remove(blocks);
    text.remove(unclosed);

    QString out;
    out.reserve(text.size());
    qsizetype pos = 0;
    while (true) {
        const QRegularExpressionMatch m = tagPattern().match(text, pos);
        if (!m.hasMatch())
            break;
        out += QStringView(text).mid(pos, m.capturedStart() - pos);
        pos = m.capturedEnd();
        const QString name = m.captured(2).toLower();
        // Only the tag itself goes; text after it is still copied.
        if (isDroppedTag(name))
            continue;
        // Closing tags are copied as written, before the attribute handling, which concerns
        // opening tags only.
        if (!m.captured(1).isEmpty()) {
            out += m.captured(0);
            continue;
        }
        const QString attributeText = m.captured(3);
        const bool selfClosed = attributeText.trimmed().endsWith(QLatin1Char('/'));
        const QList<TagAttribute> attributes = tagAttributes(attributeText);
        // hidden drops the element with its content; changed decides between the source tag and
        // the rebuilt one.
        bool hidden = false;
        bool changed = false;
        QString rebuilt = QLatin1Char('<') + m.captured(2);
        QString alt;
        for (const TagAttribute &a : attributes) {
            if (a.name == QLatin1String("hidden"))
                hidden = true;
            if (a.name == QLatin1String("alt"))
                alt = a.value;
            // The old background attribute names an image to load, so it is left out and the tag
            // has to be rebuilt.
            if (a.name == QLatin1String("background")) {
                changed = true;
                continue;
            }
            if (a.name == QLatin1String("style")) {
                const FilteredStyle style = filterStyle(a.value);
                hidden = hidden || style.hides;
                // The comparison is textual, so a mere difference in form counts as a change:
                // "color:red;" is written back as "color:red". When no declaration survives, the
                // attribute is omitted altogether.
                if (style.style != a.value.trimmed()) {
                    changed = true;
                    if (!style.style.isEmpty())
                        rebuilt += QStringLiteral(" style=\"") + escapeAttribute(style.style) + QLatin1Char('"');
                    continue;
                }
            }
            rebuilt += QLatin1Char(' ') + a.raw;
        }
        // Tested before the image case, so a hidden image does not leave its alt text behind. For
        // an element with content, pos jumps past that content; for a void or self-closed one,
        // skipping the tag is enough.
        if (hidden) {
            if (!isVoidElement(name) && !selfClosed)
                pos = elementEnd(text, name, pos);
            continue;
        }
        if (name == QLatin1String("img") && !keepImages) {
            // The alt value was decoded by tagAttributes, so it has to be escaped again to stand
            // as text.
            out += escapePlainText(alt);
            continue;
        }
        if (!changed) {
            out += m.captured(0);
            continue;
        }
        // tagAttributes does not return the closing slash of a self-closed tag as an attribute, so
        // it is added back here.
        out += rebuilt + (selfClosed ? QStringLiteral(" />") : QStringLiteral(">"));
    }
    out += QStringView(text).mid(pos);
    return out;
}

// For text between tags: quotes are left alone, so attribute values need escapeAttribute instead.
// The ampersand is replaced first to keep the new entities intact.
QString escapePlainText(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
    out.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    out.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    return out;
}

bool looksLikeHtmlDocument(const QString &text)
{
    const QString head = richLeftTrim(text).toLower();
    if (head.startsWith(QLatin1String("<!doctype")) || head.startsWith(QLatin1String("<html")))
        return true;
    static const QRegularExpression body = richPattern(QStringLiteral(R"(<body[\s>])"), "i");
    if (body.match(text).hasMatch())
        return true;
    static const QRegularExpression tags =
        richPattern(QStringLiteral(R"(</?(?:div|p|h[1-6]|ul|ol|li|table|img|a|span|section|article)\b)"), "i");
    // Opening and closing tags both count, so a single p element with its closing tag reaches 2,
    // while one lone image tag does not.
    return richMatchCount(tags, text) >= 2;
}

// The HTML tests come first and outrank Markdown markers; after them one marker is enough.
bool looksLikeMarkdown(const QString &text)
{
    if (notices::scriptTrim(text).isEmpty())
        return false;
    if (looksLikeHtmlDocument(text))
        return false;
    // One block tag is enough to rule Markdown out. A text mixing "# Title" with an image tag thus
    // takes the HTML route, where preprocessHybridMarkdownHeaders still converts the heading.
    static const QRegularExpression blockTag = richPattern(QStringLiteral(R"(<\s*(?:img|div|p|h[1-6]|ul|ol|blockquote|table)\b)"), "i");
    if (blockTag.match(text).hasMatch())
        return false;
    static const QRegularExpression anyTag = richPattern(QStringLiteral(R"(<[a-z][\s\S]*?>)"), "i");
    static const QRegularExpression tagName = richPattern(QStringLiteral(R"(<[a-z][a-z0-9]*\b)"), "i");
    // Here only opening tags count, so a single inline tag is tolerated: "**a**" beside one b
    // element is still Markdown, whereas a b and an i element together are not.
    if (anyTag.match(text).hasMatch() && richMatchCount(tagName, text) >= 2)
        return false;
    static const QList<QRegularExpression> markers{
        richPattern(QStringLiteral(R"(^#{1,6}\s)"), "m"),
        richPattern(QStringLiteral(R"(\*\*[^*\n]+\*\*)"), "m"),
        richPattern(QStringLiteral(R"(!\[.*?\]\(.*?\))"), "m"),
        richPattern(QStringLiteral(R"(^\s*[-*+]\s+\S)"), "m"),
        richPattern(QStringLiteral(R"(^\s*\d+\.\s+\S)"), "m"),
        richPattern(QStringLiteral(R"(^```)"), "m"),
        richPattern(QStringLiteral(R"(^\|.*\|$)"), "m"),
    };
    for (const QRegularExpression &marker : markers)
        if (marker.match(text).hasMatch())
            return true;
    // Without a marker, four or more lines free of "<" are still treated as Markdown, while
    // shorter texts end up as one plain paragraph.
    return text.split(QLatin1Char('\n')).size() > 3 && !text.contains(QLatin1Char('<'));
}

QString unwrapCustomHtmlStyleShell(const QString &text)
{
    // The inner group is greedy, so the last closing div is taken as the shell's own and nested
    // divs stay inside. A text without the shell is returned as it came, untrimmed.
    static const QRegularExpression shell =
        richPattern(QStringLiteral(R"(^<div[^>]*class="[^"]*custom-html-style[^"]*"[^>]*>([\s\S]*)</div>\s*$)"), "is");
    const QRegularExpressionMatch m = shell.match(notices::scriptTrim(text));
    if (m.hasMatch() && m.capturedStart(1) >= 0)
        return notices::scriptTrim(m.captured(1));
    return text;
}

// Works line by line: "## News" becomes an h2 element holding "News". "#News", with no blank after
// the mark, stays as it is, and so do lines that begin with a tag.
QString preprocessHybridMarkdownHeaders(const QString &text)
{
    static const QRegularExpression heading = richPattern(QStringLiteral(R"(^(#{1,6})\s+(.+)$)"));
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        const QString trimmed = notices::scriptTrim(line);
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('<')))
            continue;
        const QRegularExpressionMatch m = heading.match(trimmed);
        if (!m.hasMatch())
            continue;
        const QString level = QString::number(m.captured(1).size());
        line = QStringLiteral("<h") + level + QLatin1Char('>') + notices::scriptTrim(m.captured(2)) + QStringLiteral("</h") + level +
               QLatin1Char('>');
    }
    return lines.join(QLatin1Char('\n'));
}

QString prepareHtmlForRenderer(const QString &text)
{
    QString html = notices::scriptTrim(text);
    if (html.isEmpty())
        return html;
    // The shell is removed first, so that a heading on the same line as the shell's opening tag
    // does not hide behind its "<" and can still be converted.
    html = preprocessHybridMarkdownHeaders(unwrapCustomHtmlStyleShell(html));
    if (html.startsWith(QChar(0xFEFF)))
        html.remove(0, 1);
    static const QRegularExpression doctype = richPattern(QStringLiteral(R"(<!DOCTYPE[^>]*>)"), "i");
    static const QRegularExpression style = richPattern(QStringLiteral(R"(<style[^>]*>[\s\S]*?</style>)"), "i");
    static const QRegularExpression head = richPattern(QStringLiteral(R"(<head[^>]*>[\s\S]*?</head>)"), "i");
    static const QRegularExpression body = richPattern(QStringLiteral(R"(<body[^>]*>([\s\S]*?)</body>)"), "i");
    static const QRegularExpression htmlTag = richPattern(QStringLiteral(R"(</?html[^>]*>)"), "i");
    static const QRegularExpression script = richPattern(QStringLiteral(R"(<script[^>]*>[\s\S]*?</script>)"), "i");
    static const QRegularExpression link = richPattern(QStringLiteral(R"(<link[^>]*\/?>)"), "i");
    static const QRegularExpression meta = richPattern(QStringLiteral(R"(<meta[^>]*\/?>)"), "i");
    static const QRegularExpression title = richPattern(QStringLiteral(R"(<title[^>]*>[\s\S]*?</title>)"), "i");
    static const QRegularExpression linkedButton =
        richPattern(QStringLiteral(R"(<a(\s[^>]*)>\s*<button[^>]*>([\s\S]*?)</button>\s*</a>)"), "i");
    static const QRegularExpression button = richPattern(QStringLiteral(R"(<button([^>]*)>([\s\S]*?)</button>)"), "i");
    static const QRegularExpression iconFont = richPattern(QStringLiteral(R"(<i[^>]*class="[^"]*fa[^"]*"[^>]*>\s*</i>)"), "i");
    // These go before the body search, so body tags written inside a style or head block cannot be
    // taken for the real one.
    html.remove(doctype);
    html.remove(style);
    html.remove(head);
    // With a complete body element, only its content survives and everything outside is lost.
    // Without one, just the html tags are stripped and the rest stays.
    if (const QRegularExpressionMatch m = body.match(html); m.hasMatch())
        html = notices::scriptTrim(m.captured(1));
    else
        html.remove(htmlTag);
    html.remove(script);
    html.remove(link);
    html.remove(meta);
    html.remove(title);
    // Must run before the plain button replacement: once the inner button had become a span, this
    // pattern would no longer match and the link would miss its class. The link's attributes are
    // kept, the button's are not.
    html.replace(linkedButton, QStringLiteral("<a\\1 class=\"html-import-btn\"><span class=\"html-btn\">\\2</span></a>"));
    html.replace(button, QStringLiteral("<span class=\"html-btn\"\\1>\\2</span>"));
    // Only elements without text match, so removing these icons loses no wording.
    html.remove(iconFont);
    return notices::scriptTrim(html);
}

// Emoji come last because ids are built from the heading text: "Hi :fire:" gives the id "hi-fire",
// whereas an emoji symbol would be dropped from the slug. Replacement skips tags, so the finished
// ids are not altered.
QString markdownToRichHtml(const QString &markdown)
{
    QString html = notices::markdownToHtml(markdown);
    html = markAlertBlocks(html);
    html = addColourSwatches(html);
    html = addHeadingIds(html);
    return replaceEmojiShortCodes(html);
}

// Markdown is tested before HTML, since a Markdown text may hold a single inline tag that the
// later tag test would accept.
QString resolveRichHtmlData(const QString &text)
{
    const QString trimmed = notices::scriptTrim(text);
    if (trimmed.isEmpty())
        return QStringLiteral("<p></p>");
    if (looksLikeMarkdown(trimmed))
        return markdownToRichHtml(trimmed);
    static const QRegularExpression tag = richPattern(QStringLiteral(R"(<[a-zA-Z][\s\S]*?>)"), "i");
    if (tag.match(trimmed).hasMatch())
        return prepareHtmlForRenderer(trimmed);
    // Reached when no tag was found, yet a "<" may still occur: "a < b" needs the escape to show
    // as typed.
    return QStringLiteral("<p>") + escapePlainText(trimmed) + QStringLiteral("</p>");
}

// ---- images ----

QString normalizeRichHtmlImageUrl(const QString &src)
{
    QString url = notices::scriptTrim(src);
    if (url.isEmpty())
        return url;
    // A source without a scheme would otherwise have no protocol to load with; https is chosen for
    // it.
    if (url.startsWith(QLatin1String("//")))
        url.prepend(QStringLiteral("https:"));
    // Since the ampersand is decoded first, a doubly encoded slash such as "&amp;#47;" also ends
    // up as "/".
    url.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    url.replace(QStringLiteral("&#47;"), QStringLiteral("/"));
    url.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    return url;
}

QList<std::pair<QByteArray, QByteArray>> httpHeadersForRichHtmlImage(const QString &url)
{
    QList<std::pair<QByteArray, QByteArray>> headers;
    headers.append({QByteArrayLiteral("User-Agent"), browserUserAgent().toUtf8()});
    headers.append({QByteArrayLiteral("Accept"), QByteArrayLiteral("image/avif,image/webp,image/apng,image/*,*/*;q=0.8")});
    const QUrl parsed(url);
    // The Referer is built from scheme and host, leaving out path and query. Sources without both
    // parts, such as relative paths, get no Referer.
    if (parsed.isValid() && !parsed.scheme().isEmpty() && !parsed.host().isEmpty())
        headers.append({QByteArrayLiteral("Referer"), (parsed.scheme() + QStringLiteral("://") + parsed.host() + QLatin1Char('/')).toUtf8()});
    return headers;
}

int richHtmlDecodeWidth(double maxWidth, double devicePixelRatio)
{
    const double wanted = std::round(maxWidth * devicePixelRatio); // halves away from zero
    // Written as a negated comparison so that NaN also yields 1.
    if (!(wanted >= 1))
        return 1;
    // Capping before the cast matters, because converting a double outside the range of int is
    // undefined. Within the limits, 150.5 at ratio 3 is 451.5 and gives 452.
    if (wanted > kRichHtmlMaxDecodeWidth)
        return kRichHtmlMaxDecodeWidth;
    return int(wanted);
}

// A higher count gives the same address a new identity: "pic.png" with count 2 is "pic.png#2",
// distinct from "pic.png#1".
QString richHtmlImageIdentity(const QString &url, int reloadCount) { return url + QLatin1Char('#') + QString::number(reloadCount); }

} // namespace htmlcontent
