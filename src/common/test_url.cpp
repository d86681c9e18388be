/*
 * Chooses the address for delay tests by trying the candidates in order, trimmed before they are
 * checked. An invalid user address is passed over silently, an invalid remote one is logged.
 */
#include "common/test_url.h"

#include "foundation/logging.h"

#include <QUrl>

bool isValidTestAddress(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    // "example.com" fails here because it parses with an empty scheme, and "http:abc" because it
    // has no host.
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("ftp")) && !url.host().isEmpty();
}

QString resolveTestUrl(const std::optional<QString> &remoteTestUrl, const std::optional<QString> &userTestUrl)
{
    const QString user = userTestUrl ? userTestUrl->trimmed() : QString();
    if (!user.isEmpty() && isValidTestAddress(user))
        return user;
    const QString remote = remoteTestUrl ? remoteTestUrl->trimmed() : QString();
    if (remote.isEmpty())
        return QString::fromLatin1(kDefaultTestUrl);
    if (isValidTestAddress(remote))
        return remote;
    commonPrint().log(QStringLiteral("invalid OSS TestUrl, ignored: ") + remote, LogLevel::info);
    return QString::fromLatin1(kDefaultTestUrl);
}
