// What the embedded web views do with a navigation: web pages load, mail
// addresses and other hosts' links (where the page keeps to its origin) go
// to the system, and every other scheme is refused outright.
#include "pagekit/panelkit/web_navigation.h"

#include <gtest/gtest.h>

TEST(WebNavigation, SchemesFramesAndTheOwnOrigin)
{
    const QString chat = QStringLiteral("https://chat.example");
    using N = WebNavigation;
    struct Case {
        const char *target;
        bool mainFrame;
        N anyOrigin; // the payment page: any web host
        N ownOrigin; // the chat: its own origin only
    };
    const Case cases[] = {
        {"https://chat.example/widget?x=1", true, N::follow, N::follow},
        {"https://CHAT.example:443/widget", true, N::follow, N::follow},
        {"https://chat.example:8443/widget", true, N::follow, N::openOutside},
        {"http://chat.example/widget", true, N::follow, N::openOutside},
        {"https://elsewhere.example/?cw_conversation=x", true, N::follow, N::openOutside},
        {"https://elsewhere.example/frame", false, N::follow, N::follow},
        {"mailto:help@chat.example", true, N::openOutside, N::openOutside},
        {"mailto:", true, N::refuse, N::refuse},
        {"about:blank", true, N::follow, N::follow},
        {"about:settings", true, N::refuse, N::refuse},
        {"data:text/html,<b>x</b>", false, N::follow, N::follow},
        {"data:text/html,<b>x</b>", true, N::refuse, N::refuse},
        {"blob:https://chat.example/1234", false, N::follow, N::follow},
        {"file:///etc/passwd", true, N::refuse, N::refuse},
        {"file:///etc/passwd", false, N::refuse, N::refuse},
        {"smb://share.example/pub", true, N::refuse, N::refuse},
        {"ftp://files.example/a", true, N::refuse, N::refuse},
        {"javascript:alert(1)", true, N::refuse, N::refuse},
        {"x-other-app://run?cmd=1", true, N::refuse, N::refuse},
        {"alipays://platformapi/startapp", false, N::refuse, N::refuse},
        {"https:///no-host", true, N::refuse, N::refuse},
    };
    for (const Case &c : cases) {
        const QUrl target(QString::fromUtf8(c.target));
        EXPECT_EQ(webNavigationFor(target, c.mainFrame), c.anyOrigin) << c.target;
        EXPECT_EQ(webNavigationFor(target, c.mainFrame, chat), c.ownOrigin) << c.target;
    }
    EXPECT_EQ(webOriginOf(QUrl(QStringLiteral("https://Chat.Example:443/a?b"))), chat);
    EXPECT_EQ(webOriginOf(QUrl(QStringLiteral("http://127.0.0.1:8080/x"))), QStringLiteral("http://127.0.0.1:8080"));
    EXPECT_EQ(webOriginOf(QUrl(QStringLiteral("file:///x"))), QString());
}
