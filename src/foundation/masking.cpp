#include "foundation/masking.h"

#include "foundation/errors.h"

#include <QRegularExpression>
#include <QStringList>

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
    QRegularExpression domain{QStringLiteral("\\b(?:[a-zA-Z0-9](?:[a-zA-Z0-9-]*[a-zA-Z0-9])?\\.)+[a-zA-Z]{2,63}\\b")};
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

QString filterSensitiveDomains(const QString &text)
{
    const Patterns &p = patterns();
    const auto maskName = [](const QRegularExpressionMatch &m) {
        const QString name = m.captured(1);
        return shouldMaskDomain(name) ? kMask : name;
    };
    QString out = replaceMatches(text, p.dnsResolve, 1, maskName);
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
    out = replaceMatches(out, p.domain, 0, [](const QRegularExpressionMatch &m) {
        const QString name = m.captured(0);
        return shouldMaskDomain(name) ? kMask : name;
    });
    return out;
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
