#pragma once
// What an embedded web view (the payment page, the customer-service chat)
// does with a navigation before it happens. Pages move between http and
// https addresses; a mailto address goes to the system's mail program; every
// other scheme (file, smb, ftp, javascript, another program's own scheme) is
// refused: handing it on would open a file, a share or another program on a
// page's say-so.

#include <QString>
#include <QUrl>

enum class WebNavigation {
    follow,      // the view loads it
    openOutside, // the view stays; the system opens the address
    refuse,      // nothing happens
};

// target: the address asked for; mainFrame: the page itself rather than a
// frame inside it; ownOrigin: when not empty, the page stays on this origin
// ("https://host[:port]") and links to other hosts in the page itself go to
// the system browser.
WebNavigation webNavigationFor(const QUrl &target, bool mainFrame, const QString &ownOrigin = {});

// The origin of an http or https address ("https://host[:port]", the
// scheme's own port left out); empty for anything else.
QString webOriginOf(const QUrl &url);
