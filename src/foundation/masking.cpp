#include "foundation/masking.h"

#include "foundation/errors.h"

#include <QStringList>

#include <algorithm>
#include <vector>

namespace {

const QString kMask = QStringLiteral("****");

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

// The first place of needle in text at or after from, or -1: a search for
// its first character (a vectorised scan in Qt), then a comparison.
qsizetype findSequence(const QString &text, qsizetype from, QLatin1StringView needle)
{
    const QChar first = QLatin1Char(needle.front());
    const qsizetype n = text.size();
    const QChar *d = text.constData();
    for (qsizetype p = text.indexOf(first, from); p >= 0; p = text.indexOf(first, p + 1)) {
        if (p + needle.size() > n)
            return -1;
        if (QStringView(d + p, needle.size()) == needle)
            return p;
    }
    return -1;
}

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
    // Scratch lists kept per thread: a line of many short runs allocates once.
    thread_local std::vector<qsizetype> segStart, segEnd, tldLength, chainEnd, lastTld;
    segStart.clear();
    segEnd.clear();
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
    tldLength.assign(size_t(m), 0);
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
    chainEnd.assign(size_t(m), 0);
    chainEnd[m - 1] = m - 1;
    for (qsizetype i = m - 2; i >= 0; --i)
        chainEnd[i] = (segEnd[i] > segStart[i] && isAsciiAlnum(text[segStart[i]]) && endsInAlnum(i)) ? chainEnd[i + 1] : i;
    // lastTld[k]: the last segment at or before k that starts with a top-level label.
    lastTld.assign(size_t(m), 0);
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

// ---- the address and name rules, each one scan of the line ----
//
// Each scanner below gives the result of its pattern (shown above it) as a
// backtracking matcher would, leftmost match first, without building match
// objects: a line of a megabyte of near-addresses is masked in milliseconds.

bool isWordChar(QChar c) { return isAsciiAlnum(c) || c == u'_'; }
bool isHexOrColon(QChar c)
{
    const char16_t u = c.unicode();
    return isAsciiDigit(c) || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F') || u == u':';
}

// One label of a DNS name at p: [a-zA-Z0-9]([a-zA-Z0-9-]*[a-zA-Z0-9])?; the
// end of the greedy match, or -1.
qsizetype dnsLabelEnd(const QChar *d, qsizetype p, qsizetype n)
{
    if (p >= n || !isAsciiAlnum(d[p]))
        return -1;
    qsizetype q = p;
    qsizetype lastAlnum = p;
    while (q < n && (isAsciiAlnum(d[q]) || d[q] == u'-')) {
        if (d[q] != u'-')
            lastAlnum = q;
        ++q;
    }
    return lastAlnum + 1;
}

// A DNS name at p (two or more labels joined by dots, greedy); its end, or -1.
qsizetype dnsNameEnd(const QChar *d, qsizetype p, qsizetype n)
{
    qsizetype end = dnsLabelEnd(d, p, n);
    if (end < 0)
        return -1;
    int labels = 1;
    while (end < n && d[end] == u'.') {
        const qsizetype next = dnsLabelEnd(d, end + 1, n);
        if (next < 0)
            break;
        end = next;
        ++labels;
    }
    return labels >= 2 ? end : -1;
}

qsizetype skipSpaces(const QChar *d, qsizetype p, qsizetype n)
{
    while (p < n && d[p].isSpace())
        ++p;
    return p;
}

// After "[DNS]" at open: the name of "\s+resolve\s+NAME", "\s+NAME\s+-->" or
// "\s+cache\s+hit\s+NAME" as [from, to); false when none follows.
bool dnsLineName(const QChar *d, qsizetype open, qsizetype n, qsizetype &from, qsizetype &to)
{
    const qsizetype afterTag = open + 5;
    const qsizetype word = skipSpaces(d, afterTag, n);
    if (word == afterTag)
        return false;
    const auto wordAt = [&](qsizetype p, QLatin1StringView text) {
        return p + text.size() <= n && QStringView(d + p, text.size()) == text;
    };
    if (wordAt(word, QLatin1StringView("resolve"))) {
        const qsizetype name = skipSpaces(d, word + 7, n);
        if (name > word + 7) {
            const qsizetype end = dnsNameEnd(d, name, n);
            if (end > 0) {
                from = name;
                to = end;
                return true;
            }
        }
    }
    if (wordAt(word, QLatin1StringView("cache"))) {
        const qsizetype hit = skipSpaces(d, word + 5, n);
        if (hit > word + 5 && wordAt(hit, QLatin1StringView("hit"))) {
            const qsizetype name = skipSpaces(d, hit + 3, n);
            if (name > hit + 3) {
                const qsizetype end = dnsNameEnd(d, name, n);
                if (end > 0) {
                    from = name;
                    to = end;
                    return true;
                }
            }
        }
    }
    // Only the greedy name can be followed by white space: a shorter one
    // ends before a name character.
    const qsizetype end = dnsNameEnd(d, word, n);
    if (end > 0) {
        const qsizetype arrow = skipSpaces(d, end, n);
        if (arrow > end && arrow + 3 <= n && d[arrow] == u'-' && d[arrow + 1] == u'-' && d[arrow + 2] == u'>') {
            from = word;
            to = end;
            return true;
        }
    }
    return false;
}

// Names in the core's DNS lines: "[DNS] resolve NAME", "[DNS] NAME -->",
// "[DNS] cache hit NAME" (any white space between the words); the name goes.
QString maskDnsLineNames(const QString &text)
{
    const qsizetype n = text.size();
    const QChar *d = text.constData();
    QString out;
    qsizetype copied = 0;
    for (qsizetype p = findSequence(text, 0, QLatin1StringView("[DNS]")); p >= 0; p = findSequence(text, p, QLatin1StringView("[DNS]"))) {
        qsizetype from = 0;
        qsizetype to = 0;
        if (!dnsLineName(d, p, n, from, to)) {
            p += 5;
            continue;
        }
        appendMasked(out, text, copied, from);
        copied = to;
        p = to;
    }
    if (copied == 0)
        return text;
    out += QStringView(text).mid(copied);
    return out;
}

// A run of one to three ASCII digits at p that ends at a non-digit: its end, or -1.
qsizetype octetEnd(const QChar *d, qsizetype p, qsizetype n)
{
    qsizetype q = p;
    while (q < n && q - p < 4 && isAsciiDigit(d[q]))
        ++q;
    const qsizetype length = q - p;
    if (length < 1 || length > 3 || (q < n && isAsciiDigit(d[q])))
        return -1;
    return q;
}

int octetValue(const QChar *d, qsizetype from, qsizetype to)
{
    int value = 0;
    for (qsizetype i = from; i < to; ++i)
        value = value * 10 + (d[i].unicode() - u'0');
    return value;
}

// \b\d{1,3}\.\d{1,3}\.\d{1,3}\.\d{1,3}\b (ASCII): a public address keeps its
// first number and last digit ("8.***.***.*8"), a private one stays.
QString maskIpv4Addresses(const QString &text)
{
    const qsizetype n = text.size();
    const QChar *d = text.constData();
    QString out;
    qsizetype copied = 0;
    qsizetype p = 0;
    while (p < n) {
        if (!isAsciiDigit(d[p]) || (p > 0 && isWordChar(d[p - 1]))) {
            ++p;
            continue;
        }
        qsizetype ends[4];
        qsizetype q = p;
        bool matched = true;
        for (int i = 0; i < 4 && matched; ++i) {
            const qsizetype end = octetEnd(d, q, n);
            if (end < 0 || (i < 3 && (end >= n || d[end] != u'.')) || (i == 3 && end < n && isWordChar(d[end]))) {
                matched = false;
                break;
            }
            ends[i] = end;
            q = i < 3 ? end + 1 : end;
        }
        if (!matched) {
            // No match starts inside this digit run (no word boundary there).
            ++p;
            while (p < n && isAsciiDigit(d[p]))
                ++p;
            continue;
        }
        const int first = octetValue(d, p, ends[0]);
        const int second = octetValue(d, ends[0] + 1, ends[1]);
        const bool isPrivate = first == 10 || first == 127 || (first == 172 && second >= 16 && second <= 31) ||
                               (first == 192 && second == 168);
        if (!isPrivate) {
            out += QStringView(text).mid(copied, ends[0] - copied);
            out += QLatin1StringView(".***.***.*");
            out += d[ends[3] - 1];
            copied = ends[3];
        }
        p = ends[3];
    }
    if (copied == 0)
        return text;
    out += QStringView(text).mid(copied);
    return out;
}

// \[([0-9a-fA-F:]+)\]: with a ':' inside, the first group stays and the rest
// is masked ("[2001:****:****:****]"); a bracketed hex tag stays.
QString maskBracketedIpv6(const QString &text)
{
    const qsizetype n = text.size();
    const QChar *d = text.constData();
    QString out;
    qsizetype copied = 0;
    qsizetype p = 0;
    while (p < n) {
        if (d[p] != u'[') {
            ++p;
            continue;
        }
        qsizetype q = p + 1;
        qsizetype firstColon = -1;
        while (q < n && isHexOrColon(d[q])) {
            if (firstColon < 0 && d[q] == u':')
                firstColon = q;
            ++q;
        }
        if (q == p + 1 || q >= n || d[q] != u']') {
            p = q > p + 1 ? q : p + 1;
            continue;
        }
        if (firstColon >= 0) {
            out += QStringView(text).mid(copied, firstColon - copied);
            out += QLatin1StringView(":****:****:****");
            copied = q;
        }
        p = q + 1;
    }
    if (copied == 0)
        return text;
    out += QStringView(text).mid(copied);
    return out;
}

bool isUrlBodyChar(QChar c) { return !c.isSpace() && c != u'<' && c != u'>' && c != u'"' && c != u')'; }

// https?://[^\s<>")]+ in any case: the whole link becomes the mask. Every
// such link has "://" right after its scheme, so the scan jumps from one
// "://" to the next and looks back for the scheme.
QString maskUrls(const QString &text)
{
    const qsizetype n = text.size();
    const QChar *d = text.constData();
    // ASCII letters in lower case; anything else as it is.
    const auto lowerAt = [&](qsizetype i) {
        const char16_t u = d[i].unicode();
        return (u >= u'A' && u <= u'Z') ? char16_t(u + 32) : u;
    };
    const auto schemeAt = [&](qsizetype from, const char16_t *scheme, qsizetype length) {
        if (from < 0)
            return false;
        for (qsizetype i = 0; i < length; ++i)
            if (lowerAt(from + i) != scheme[i])
                return false;
        return true;
    };
    QString out;
    qsizetype copied = 0;
    qsizetype p = 0;
    while (p < n) {
        const qsizetype colon = findSequence(text, p, QLatin1StringView("://"));
        if (colon < 0)
            break;
        qsizetype start = -1;
        if (schemeAt(colon - 5, u"https", 5))
            start = colon - 5;
        else if (schemeAt(colon - 4, u"http", 4))
            start = colon - 4;
        qsizetype q = colon + 3;
        if (start < 0 || q >= n || !isUrlBodyChar(d[q])) {
            p = colon + 1;
            continue;
        }
        while (q < n && isUrlBodyChar(d[q]))
            ++q;
        appendMasked(out, text, copied, start);
        copied = q;
        p = q;
    }
    if (copied == 0)
        return text;
    out += QStringView(text).mid(copied);
    return out;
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
        bool lettered = false;
        while (p < n && isNameChar(text[p])) {
            dotted = dotted || text[p] == u'.';
            lettered = lettered || isAsciiLetter(text[p]);
            ++p;
        }
        // A name has at least one dot and ends in a label of letters.
        if (dotted && lettered)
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
        // Jump to the next "://" (a fast search, not a look at every character).
        const qsizetype found = findSequence(text, p, QLatin1StringView("://"));
        if (found < 0)
            break;
        p = found;
        if (p == 0 || !isSchemeChar(text[p - 1])) {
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
            p = text.indexOf(u'=', p);
            if (p < 0)
                break;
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

QString filterUrls(const QString &text) { return maskUrls(text); }

QString maskCredentials(const QString &text) { return maskSecretValues(maskLinkCredentials(text)); }

QString filterSensitiveDomains(const QString &text)
{
    QString out = maskCredentials(text);
    out = maskDnsLineNames(out);
    out = maskIpv4Addresses(out);
    out = maskBracketedIpv6(out);
    out = maskUrls(out);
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
