#include "foundation/masking.h"

#include "foundation/errors.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace {

const QString kMask = QStringLiteral("****");

// A domain name of at least two dot-separated labels of letters, digits and
// inner hyphens, as it appears in the core's DNS lines.
#define DNS_NAME "([a-zA-Z0-9]([a-zA-Z0-9-]*[a-zA-Z0-9])?(\\.[a-zA-Z0-9]([a-zA-Z0-9-]*[a-zA-Z0-9])?)+)"

// Compiled patterns, one set per thread so concurrent loggers never share a
// matcher. White space follows Unicode; digits and word boundaries are ASCII.
struct Patterns {
    QRegularExpression url{QStringLiteral("https?://[^\\s<>\")]+"),
                           QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption};
    QRegularExpression dnsResolve{QStringLiteral("\\[DNS\\]\\s+resolve\\s+" DNS_NAME),
                                  QRegularExpression::UseUnicodePropertiesOption};
    QRegularExpression dnsArrow{QStringLiteral("\\[DNS\\]\\s+" DNS_NAME "\\s+-->"),
                                QRegularExpression::UseUnicodePropertiesOption};
    QRegularExpression dnsCacheHit{QStringLiteral("\\[DNS\\]\\s+cache\\s+hit\\s+" DNS_NAME),
                                   QRegularExpression::UseUnicodePropertiesOption};
    QRegularExpression ipv4{QStringLiteral("\\b\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}\\b")};
    QRegularExpression ipv6{QStringLiteral("\\[([0-9a-fA-F:]+)\\]")};
};

#undef DNS_NAME

const Patterns &patterns()
{
    thread_local const Patterns instance;
    return instance;
}

// Replaces each match (left to right, without overlap) by what replace()
// gives for it; group selects the part of the match that is replaced.
template <typename Replace>
QString replaceMatches(const QString &text, const QRegularExpression &re, int group, Replace replace)
{
    auto it = re.globalMatch(text);
    if (!it.hasNext())
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype pos = 0;
    while (it.hasNext()) {
        const auto m = it.next();
        out += QStringView(text).mid(pos, m.capturedStart(group) - pos);
        out += replace(m);
        pos = m.capturedEnd(group);
    }
    out += QStringView(text).mid(pos);
    return out;
}

bool shouldMaskDomain(const QString &name) { return !name.isEmpty() && name.split(QLatin1Char('.')).size() > 1; }

// ---- character classes (ASCII only, as the masking rule is) ----

bool isAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}
bool isAsciiDigit(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }
bool isAsciiAlnum(QChar c) { return isAsciiLetter(c) || isAsciiDigit(c); }
// A character of a domain-name run: letters, digits, '-' and '.'.
bool isNameChar(QChar c) { return isAsciiAlnum(c) || c == u'-' || c == u'.'; }

// Appends text[from, to) and then the mask to out.
void appendMasked(QString &out, const QString &text, qsizetype from, qsizetype to)
{
    out += QStringView(text).mid(from, to - from);
    out += kMask;
}

// Domain names: one or more labels each followed by a dot, then a top-level
// label of 2 to 63 letters, on ASCII word boundaries (the pattern
// \b(?:[a-zA-Z0-9](?:[a-zA-Z0-9-]*[a-zA-Z0-9])?\.)+[a-zA-Z]{2,63}\b with the
// leftmost, greedy choice of a backtracking matcher), each replaced by the
// mask. A pattern matcher takes quadratic time on long dotted runs; this scan
// looks at each character a bounded number of times.
//
// Within a run of name characters split at dots into segments, a match that
// starts in segment i takes segment i's rest and the following whole segments
// as labels (each must end in a letter or digit and be followed by a dot) and
// ends with the top-level label at the start of segment k > i. The greedy
// matcher prefers the most labels, so k is the last segment, within the
// chain of labels, whose start is a valid top-level label.
void maskDomainsInRun(const QString &text, qsizetype begin, qsizetype end, QString &out, qsizetype &copied)
{
    const qsizetype n = text.size();
    std::vector<qsizetype> segStart;
    std::vector<qsizetype> segEnd;
    segStart.push_back(begin);
    for (qsizetype p = begin; p < end; ++p) {
        if (text[p] == u'.') {
            segEnd.push_back(p);
            segStart.push_back(p + 1);
        }
    }
    segEnd.push_back(end);
    const qsizetype m = qsizetype(segStart.size());
    // A word character right after the run ('_' is the only one that is no
    // name character) denies the word boundary there.
    const bool wordAfterRun = end < n && text[end] == u'_';
    const auto endsInAlnum = [&](qsizetype i) { return segEnd[i] > segStart[i] && isAsciiAlnum(text[segEnd[i] - 1]); };
    std::vector<qsizetype> tldLength(m, 0);
    for (qsizetype i = 0; i < m; ++i) {
        qsizetype q = segStart[i];
        while (q < segEnd[i] && isAsciiLetter(text[q]))
            ++q;
        const qsizetype length = q - segStart[i];
        if (length < 2 || length > 63)
            continue;
        // What follows the letters must not be a word character.
        const bool boundary = q < segEnd[i] ? text[q] == u'-' : (i < m - 1 || !wordAfterRun);
        if (boundary)
            tldLength[i] = length;
    }
    // chainEnd[i]: the first segment j >= i such that segments i..j-1 are
    // labels followed by a dot and j is not (or is the last segment).
    std::vector<qsizetype> chainEnd(m);
    chainEnd[m - 1] = m - 1;
    for (qsizetype i = m - 2; i >= 0; --i)
        chainEnd[i] = (segEnd[i] > segStart[i] && isAsciiAlnum(text[segStart[i]]) && endsInAlnum(i)) ? chainEnd[i + 1] : i;
    // lastTld[k]: the last segment at or before k that starts with a top-level label.
    std::vector<qsizetype> lastTld(m);
    for (qsizetype i = 0; i < m; ++i)
        lastTld[i] = tldLength[i] > 0 ? i : (i > 0 ? lastTld[i - 1] : -1);

    qsizetype seg = 0;
    qsizetype p = begin;
    while (seg < m) {
        if (p >= segEnd[seg]) { // the dot after this segment (or the run's end)
            if (++seg < m)
                p = std::max(p, segStart[seg]);
            continue;
        }
        // A match starts on a letter or digit after a non-word character,
        // and its first label (the rest of this segment) needs a dot after it.
        const bool wordBefore = p == begin ? (p > 0 && text[p - 1] == u'_') : isAsciiAlnum(text[p - 1]);
        if (!isAsciiAlnum(text[p]) || wordBefore || seg >= m - 1 || !endsInAlnum(seg)) {
            ++p;
            continue;
        }
        const qsizetype k = lastTld[chainEnd[seg + 1]];
        if (k <= seg) {
            ++p;
            continue;
        }
        appendMasked(out, text, copied, p);
        copied = segStart[k] + tldLength[k];
        p = copied;
        seg = k;
    }
}

QString maskDomainNames(const QString &text)
{
    QString out;
    qsizetype copied = 0;
    const qsizetype n = text.size();
    qsizetype p = 0;
    while (p < n) {
        if (!isNameChar(text[p])) {
            ++p;
            continue;
        }
        const qsizetype begin = p;
        bool dotted = false;
        while (p < n && isNameChar(text[p])) {
            dotted = dotted || text[p] == u'.';
            ++p;
        }
        // A name has at least one dot.
        if (dotted)
            maskDomainsInRun(text, begin, p, out, copied);
    }
    if (copied == 0)
        return text;
    out += QStringView(text).mid(copied);
    return out;
}

// ---- credentials ----

bool isSchemeChar(QChar c) { return isAsciiAlnum(c) || c == u'+' || c == u'-' || c == u'.'; }
bool isSpace(QChar c) { return c.isSpace(); }
// Where the authority of a link ends (white space, path, query, fragment or a quote).
bool endsAuthority(QChar c)
{
    return isSpace(c) || c == u'/' || c == u'?' || c == u'#' || c == u'"' || c == u'\'' || c == u'<' || c == u'>' || c == u'`';
}
// Where an unquoted key=value value ends.
bool endsValue(QChar c)
{
    return isSpace(c) || c == u'&' || c == u';' || c == u',' || c == u'"' || c == u'\'' || c == u')' || c == u']' || c == u'}' ||
           c == u'<' || c == u'>';
}
bool isBase64Char(QChar c) { return isAsciiAlnum(c) || c == u'+' || c == u'/' || c == u'=' || c == u'_' || c == u'-'; }

// "scheme://user:pass@host" -> "scheme://****@host" for any scheme; a link
// whose whole body is one Base64 blob (credentials and all, as some share
// links are) loses the blob.
QString maskLinkCredentials(const QString &text)
{
    QString out;
    qsizetype copied = 0;
    const qsizetype n = text.size();
    qsizetype p = 0;
    while (p + 2 < n) {
        if (!(text[p] == u':' && text[p + 1] == u'/' && text[p + 2] == u'/') || p == 0 || !isSchemeChar(text[p - 1])) {
            ++p;
            continue;
        }
        const qsizetype body = p + 3;
        qsizetype q = body;
        qsizetype lastAt = -1;
        while (q < n && !endsAuthority(text[q])) {
            if (text[q] == u'@')
                lastAt = q;
            ++q;
        }
        if (lastAt > body) {
            appendMasked(out, text, copied, body);
            copied = lastAt;
        } else if (lastAt < 0) {
            // A Base64 body (letters, digits and + / = _ -), long enough to
            // carry a key and not followed by what continues a host name.
            qsizetype r = body;
            while (r < n && isBase64Char(text[r]))
                ++r;
            const bool hostLike = r < n && (text[r] == u'.' || text[r] == u':' || text[r] == u'@' || text[r] == u'%');
            if (!hostLike && r - body >= 16) {
                appendMasked(out, text, copied, body);
                copied = r;
                q = r;
            }
        }
        p = q > p + 3 ? q : p + 3;
    }
    if (copied == 0)
        return text;
    out += QStringView(text).mid(copied);
    return out;
}

// Whether text[eq - key.size(), eq) is key, letters in any case.
bool keyBefore(const QString &text, qsizetype eq, QLatin1StringView key)
{
    if (eq < key.size())
        return false;
    return QStringView(text).mid(eq - key.size(), key.size()).compare(key, Qt::CaseInsensitive) == 0;
}

// "password=…", "secret=…", "token=…" (any case, also as the end of a longer
// key such as "access_token="): the value is masked.
QString maskSecretValues(const QString &text)
{
    static const QLatin1StringView keys[] = {QLatin1StringView("password"), QLatin1StringView("secret"), QLatin1StringView("token")};
    QString out;
    qsizetype copied = 0;
    const qsizetype n = text.size();
    qsizetype p = 0;
    while (p < n) {
        if (text[p] != u'=') {
            ++p;
            continue;
        }
        bool secret = false;
        for (const auto &key : keys)
            secret = secret || keyBefore(text, p, key);
        qsizetype from = p + 1;
        if (!secret || from >= n) {
            ++p;
            continue;
        }
        qsizetype to = from;
        const QChar quote = text[from];
        if (quote == u'"' || quote == u'\'') {
            ++from;
            to = from;
            while (to < n && text[to] != quote)
                ++to;
        } else {
            while (to < n && !endsValue(text[to]))
                ++to;
        }
        if (to > from) {
            appendMasked(out, text, copied, from);
            copied = to;
        }
        p = to > p ? to : p + 1;
    }
    if (copied == 0)
        return text;
    out += QStringView(text).mid(copied);
    return out;
}

bool parseInt(const QString &text, int *value)
{
    bool ok = false;
    *value = text.toInt(&ok);
    return ok;
}

QString maskIp(const QString &ip)
{
    const QStringList parts = ip.split(QLatin1Char('.'));
    if (parts.size() != 4 || parts[3].isEmpty())
        return QStringLiteral("***.***.***.***");
    return parts[0] + QStringLiteral(".***.***.*") + parts[3].back();
}

QString maskIpv6(const QString &inner)
{
    const QStringList parts = inner.split(QLatin1Char(':'));
    if (parts.size() < 2)
        return QStringLiteral("****:****:****:****");
    return parts[0] + QStringLiteral(":****:****:****");
}

bool isIpv4(const QString &host)
{
    const QStringList parts = host.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (const QString &part : parts) {
        int value = 0;
        if (!parseInt(part, &value) || value < 0 || value > 255)
            return false;
    }
    return true;
}

QString maskDomainLabels(const QString &host)
{
    const QStringList labels = host.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (labels.size() < 2)
        return kMask;
    QStringList masked(labels.size() - 1, kMask);
    masked.append(labels.last());
    return masked.join(QLatin1Char('.'));
}

QString maskHostOrIp(const QString &host)
{
    if (isIpv4(host))
        return isPrivateOrLocalIp(host) ? host : maskIp(host);
    if (host.contains(QLatin1Char(':')))
        return maskIpv6(host);
    return maskDomainLabels(host);
}

bool isPortText(QStringView text)
{
    if (text.isEmpty() || text.size() > 5)
        return false;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

} // namespace

bool isPrivateOrLocalIp(const QString &ip)
{
    const QStringList parts = ip.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    int first = 0;
    int second = 0;
    if (!parseInt(parts[0], &first) || !parseInt(parts[1], &second))
        return false;
    return first == 10 || first == 127 || (first == 172 && second >= 16 && second <= 31) ||
           (first == 192 && second == 168);
}

QString filterUrls(const QString &text)
{
    return replaceMatches(text, patterns().url, 0, [](const QRegularExpressionMatch &) { return kMask; });
}

QString maskCredentials(const QString &text) { return maskSecretValues(maskLinkCredentials(text)); }

QString filterSensitiveDomains(const QString &text)
{
    const Patterns &p = patterns();
    const auto maskName = [](const QRegularExpressionMatch &m) {
        const QString name = m.captured(1);
        return shouldMaskDomain(name) ? kMask : name;
    };
    QString out = maskCredentials(text);
    out = replaceMatches(out, p.dnsResolve, 1, maskName);
    out = replaceMatches(out, p.dnsArrow, 1, maskName);
    out = replaceMatches(out, p.dnsCacheHit, 1, maskName);
    out = replaceMatches(out, p.ipv4, 0, [](const QRegularExpressionMatch &m) {
        const QString ip = m.captured(0);
        return isPrivateOrLocalIp(ip) ? ip : maskIp(ip);
    });
    out = replaceMatches(out, p.ipv6, 0, [](const QRegularExpressionMatch &m) {
        const QString inner = m.captured(1);
        if (!inner.contains(QLatin1Char(':')))
            return m.captured(0);
        return QLatin1Char('[') + maskIpv6(inner) + QLatin1Char(']');
    });
    out = filterUrls(out);
    return maskDomainNames(out);
}

QString maskRemoteTarget(const QString &target)
{
    const QString text = target.trimmed();
    if (text.isEmpty())
        return text;

    QString host = text;
    QString port;
    const qsizetype close = text.indexOf(QLatin1Char(']'));
    if (text.startsWith(QLatin1Char('[')) && close >= 2) {
        host = text.mid(1, close - 1);
        if (close + 1 < text.size() && text[close + 1] == QLatin1Char(':'))
            port = text.mid(close + 2);
    } else if (text.count(QLatin1Char(':')) == 1) {
        const qsizetype colon = text.indexOf(QLatin1Char(':'));
        if (isPortText(QStringView(text).mid(colon + 1))) {
            host = text.left(colon);
            port = text.mid(colon + 1);
        }
    }
    if (host.isEmpty())
        return text;

    const QString masked = maskHostOrIp(host);
    if (port.isEmpty())
        return masked;
    if (host.contains(QLatin1Char(':')) && !masked.startsWith(QLatin1Char('[')))
        return QLatin1Char('[') + masked + QStringLiteral("]:") + port;
    return masked + QLatin1Char(':') + port;
}

QString compactError(const std::exception &error)
{
    if (auto http = dynamic_cast<const HttpError *>(&error)) {
        QString text = http->kindName() + QLatin1Char('(') + HttpError::kindWireName(http->kind());
        if (http->statusCode() > 0)
            text += QStringLiteral(", HTTP %1").arg(http->statusCode());
        return text + QLatin1Char(')');
    }
    return exceptionText(error);
}

QString compactError(const std::exception_ptr &error)
{
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return compactError(e);
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}
