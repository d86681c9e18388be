#include "common/test_url.h"

#include "foundation/logging.h"
#include "foundation/utils.h"

using StringExtension::isUrl;

QString resolveTestUrl(const std::optional<QString> &remoteTestUrl, const std::optional<QString> &userTestUrl)
{
    const QString user = userTestUrl ? userTestUrl->trimmed() : QString();
    if (!user.isEmpty() && isUrl(user))
        return user;
    const QString remote = remoteTestUrl ? remoteTestUrl->trimmed() : QString();
    if (remote.isEmpty())
        return QString::fromLatin1(kDefaultTestUrl);
    if (isUrl(remote))
        return remote;
    commonPrint().log(QStringLiteral("invalid OSS TestUrl, ignored: ") + remote, LogLevel::info);
    return QString::fromLatin1(kDefaultTestUrl);
}
