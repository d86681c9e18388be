/*
 * Parses the trimmed text strictly, so a relative "page/1" fails for lack of a host.
 */
#include "models/remote_links.h"

#include <QUrl>

bool isOpenableRemoteLink(const QString &link)
{
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}
