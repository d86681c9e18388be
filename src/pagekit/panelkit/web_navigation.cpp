/*
 * Sorts a navigation by scheme, frame and host into loading, handing to the system or refusing.
 * webNavigationFor() puts both the target and the own origin through webOriginOf(), so letter case
 * and a spelled-out default port make no difference.
 */
#include "pagekit/panelkit/web_navigation.h"

QString webOriginOf(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return {};
    const int defaultPort = scheme == QLatin1String("https") ? 443 : 80;
    const int port = url.port(defaultPort);
    QString origin = scheme + QStringLiteral("://") + url.host(QUrl::FullyEncoded).toLower();
    if (port != defaultPort)
        origin += QLatin1Char(':') + QString::number(port);
    return origin;
}

WebNavigation webNavigationFor(const QUrl &target, bool mainFrame, const QString &ownOrigin)
{
    if (!target.isValid())
        return WebNavigation::refuse;
    const QString scheme = target.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        if (target.host().isEmpty())
            return WebNavigation::refuse;
        if (!mainFrame || ownOrigin.isEmpty())
            return WebNavigation::follow;
        const QUrl own(ownOrigin);
        return webOriginOf(target) == webOriginOf(own) ? WebNavigation::follow : WebNavigation::openOutside;
    }
    if (scheme == QLatin1String("mailto"))
        return target.path().isEmpty() ? WebNavigation::refuse : WebNavigation::openOutside;
    // The engine's own empty and inline documents, inside a page.
    if (scheme == QLatin1String("about")) {
        const QString page = target.path().toLower();
        return page == QLatin1String("blank") || page == QLatin1String("srcdoc") ? WebNavigation::follow : WebNavigation::refuse;
    }
    // Inline data and blob documents load only inside a frame; as the page itself they are
    // refused.
    if (!mainFrame && (scheme == QLatin1String("data") || scheme == QLatin1String("blob")))
        return WebNavigation::follow;
    return WebNavigation::refuse;
}
