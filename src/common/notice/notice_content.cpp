/*
 * Turns a notice's content into what the views show: HTML, or a single plain line and the time its
 * marquee cycle takes. The HTML path tests for Markdown first, then for a tag, and escapes
 * whatever is neither. The plain path removes tags, decodes entities and then closes up the white
 * space, and that order decides what survives. The regular expressions are built at first use and
 * kept in function-local statics. Link checks and date texts stand apart from both paths.
 */
#include "common/notice/notice_content.h"

#include "common/notice/notice_client.h"
#include "foundation/utils.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QUrl>

#include <cmath>

namespace notices {

namespace {

// Script-like patterns: Unicode classes, multi-line anchors at CR, LF and CRLF.
QRegularExpression scriptRegex(const QString &pattern, bool caseInsensitive = false)
{
    QRegularExpression::PatternOptions options = QRegularExpression::MultilineOption | QRegularExpression::UseUnicodePropertiesOption;
    if (caseInsensitive)
        options |= QRegularExpression::CaseInsensitiveOption;
    // PCRE accepts a newline setting only at the very start of a pattern, so it goes in front here
    // and the patterns must not bring their own.
    return QRegularExpression(QStringLiteral("(*ANYCRLF)") + pattern, options);
}

// One hit anywhere makes the whole text Markdown, so plain text can qualify: in "2 * 3 * 4" the
// piece "* 3 *" matches the italic pattern.
const QList<QRegularExpression> &markdownPatterns()
{
    static const QList<QRegularExpression> patterns{
        scriptRegex(QStringLiteral(R"(^#{1,6}\s)")),
        scriptRegex(QStringLiteral(R"(\*\*.*\*\*)")),
        scriptRegex(QStringLiteral(R"(\*[^*\n]+\*)")),
        scriptRegex(QStringLiteral(R"(\[.*?\]\(.*?\))")),
        scriptRegex(QStringLiteral(R"(!\[.*?\]\(.*?\))")),
        scriptRegex(QStringLiteral(R"(^[-*+]\s)")),
        scriptRegex(QStringLiteral(R"(^\d+\.\s)")),
        scriptRegex(QStringLiteral(R"(^---+$)")),
        scriptRegex(QStringLiteral(R"(^```)")),
        scriptRegex(QStringLiteral(R"(`[^`]+`)")),
        scriptRegex(QStringLiteral(R"(^>\s)")),
        scriptRegex(QStringLiteral(R"(^\|.*\|$)")),
    };
    return patterns;
}

// Keys are matched with their case: "&amp;" is decoded, "&AMP;" is not found and stays as written.
const QHash<QString, QString> &namedEntities()
{
    static const QHash<QString, QString> names{
        {QStringLiteral("amp"), QStringLiteral("&")},     {QStringLiteral("lt"), QStringLiteral("<")},
        {QStringLiteral("gt"), QStringLiteral(">")},      {QStringLiteral("quot"), QStringLiteral("\"")},
        {QStringLiteral("apos"), QStringLiteral("'")},    {QStringLiteral("nbsp"), QStringLiteral(" ")},
        {QStringLiteral("copy"), QStringLiteral("©")},    {QStringLiteral("reg"), QStringLiteral("®")},
        {QStringLiteral("trade"), QStringLiteral("™")},   {QStringLiteral("hellip"), QStringLiteral("…")},
        {QStringLiteral("mdash"), QStringLiteral("—")},   {QStringLiteral("ndash"), QStringLiteral("–")},
        {QStringLiteral("lsquo"), QStringLiteral("‘")},   {QStringLiteral("rsquo"), QStringLiteral("’")},
        {QStringLiteral("ldquo"), QStringLiteral("“")},   {QStringLiteral("rdquo"), QStringLiteral("”")},
        {QStringLiteral("middot"), QStringLiteral("·")},  {QStringLiteral("bull"), QStringLiteral("•")},
        {QStringLiteral("yen"), QStringLiteral("¥")},     {QStringLiteral("euro"), QStringLiteral("€")},
        {QStringLiteral("times"), QStringLiteral("×")},   {QStringLiteral("laquo"), QStringLiteral("«")},
        {QStringLiteral("raquo"), QStringLiteral("»")},   {QStringLiteral("ensp"), QStringLiteral(" ")},
        {QStringLiteral("emsp"), QStringLiteral(" ")},    {QStringLiteral("thinsp"), QStringLiteral(" ")},
    };
    return names;
}

} // namespace

bool isMarkdownContent(const QString &text)
{
    if (scriptTrim(text).isEmpty())
        return false;
    for (const QRegularExpression &pattern : markdownPatterns())
        if (pattern.match(text).hasMatch())
            return true;
    return false;
}

QString prepareNoticeHtml(const QString &content)
{
    // Markdown is tested before tags, so HTML that also holds a Markdown mark goes through the
    // converter, which leaves its raw HTML in place.
    if (isMarkdownContent(content))
        return markdownToHtml(content);
    // A letter must follow "<", so "a < b" is plain text and gets escaped, while "<br>" marks the
    // content as HTML. A tag may run over several lines.
    static const QRegularExpression tag = scriptRegex(QStringLiteral(R"(<[a-zA-Z][\s\S]*?>)"), true);
    if (tag.match(content).hasMatch())
        return content;
    return QStringLiteral("<p>") + content.toHtmlEscaped() + QStringLiteral("</p>");
}

QString decodeEntities(const QString &text)
{
    // The digit limits keep each number well inside 32 bits; a longer reference does not match and
    // stays in the text.
    static const QRegularExpression reference(QStringLiteral(R"(&(#[0-9]{1,7}|#[xX][0-9a-fA-F]{1,6}|[A-Za-z][A-Za-z0-9]{1,31});)"));
    QString out;
    qsizetype last = 0;
    auto it = reference.globalMatch(text);
    // A single pass over the source text: decoded output is not scanned again, so "&amp;lt;"
    // becomes "&lt;" and not "<".
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last);
        last = m.capturedEnd();
        const QString body = m.captured(1);
        if (body.startsWith(QLatin1Char('#'))) {
            bool ok = false;
            const bool hex = body.size() > 1 && (body.at(1) == QLatin1Char('x') || body.at(1) == QLatin1Char('X'));
            const uint code = hex ? body.mid(2).toUInt(&ok, 16) : body.mid(1).toUInt(&ok, 10);
            // Zero, surrogate halves and numbers above 0x10FFFF are not characters, so "&#xD800;"
            // becomes U+FFFD.
            if (ok && code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF)) {
                // "&#160;" and "&#xA0;" become an ordinary blank, in line with "&nbsp;".
                const char32_t c = code == 0xA0 ? U' ' : char32_t(code);
                out += QString::fromUcs4(&c, 1);
            } else {
                out += QChar(0xFFFD);
            }
            continue;
        }
        const auto named = namedEntities().constFind(body);
        out += named != namedEntities().constEnd() ? *named : m.captured(0);
    }
    // Copies the text after the last reference, or the whole text when there was none.
    out += QStringView(text).mid(last);
    return out;
}

QString stripHtml(const QString &text)
{
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    static const QRegularExpression space = scriptRegex(QStringLiteral(R"(\s+)"));
    QString out = text;
    // A blank in place of the tag keeps words apart: "a<br>b" becomes "a b".
    out.replace(tag, QStringLiteral(" "));
    // Decoding comes after the tags are gone, so an escaped "&lt;b&gt;" survives as the visible
    // text "<b>". It comes before the white space step, so blanks from entities are merged too.
    out = decodeEntities(out);
    out.replace(space, QStringLiteral(" "));
    return scriptTrim(out);
}

qint64 marqueeDurationMs(double textWidth)
{
    // A width of 1500 gives (1500 + 48) x 35 = 54180 ms; 1000 gives 36680, raised to 45000; 6000
    // gives 211680, cut to 180000.
    const double ms = std::round((textWidth + kMarqueeGap) * kMarqueeMsPerPixel);
    // Written as a negated comparison so that NaN, for which every ordering test is false, also
    // ends at the minimum.
    if (!(ms >= double(kMarqueeMinMs)))
        return kMarqueeMinMs;
    if (ms > double(kMarqueeMaxMs))
        return kMarqueeMaxMs;
    return qint64(ms);
}

bool isOpenableLink(const QString &address)
{
    const QString trimmed = scriptTrim(address);
    if (trimmed.isEmpty())
        return false;
    const QUrl url(trimmed, QUrl::StrictMode);
    // An address without a scheme, such as "example/page", counts as relative and is refused.
    if (!url.isValid() || url.isRelative())
        return false;
    const QString scheme = url.scheme().toLower();
    // The scheme alone is not enough: "https:" without a host and "mailto:" without an address are
    // refused.
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    if (scheme == QLatin1String("mailto"))
        return !url.path().isEmpty();
    return false;
}

QString noticeDateText(const Json &createdAt)
{
    if (!createdAt.is_number_integer())
        return {};
    const qint64 value = createdAt.is_number_unsigned() ? qint64(createdAt.get<quint64>()) : createdAt.get<qint64>();
    const QDate date = dateTimeFromUnixEpoch(value).toLocal().toQDateTime().date();
    // Month and day are padded to two digits and the year is not padded, as in 2024-03-07.
    return QString::number(date.year()) + QLatin1Char('-') + QStringLiteral("%1").arg(date.month(), 2, 10, QLatin1Char('0'))
         + QLatin1Char('-') + QStringLiteral("%1").arg(date.day(), 2, 10, QLatin1Char('0'));
}

QString noticeText(const Json &notice, const char *key)
{
    if (!notice.is_object())
        return {};
    const auto it = notice.find(key);
    return it != notice.end() && it->is_string() ? it->get<QString>() : QString();
}

} // namespace notices
