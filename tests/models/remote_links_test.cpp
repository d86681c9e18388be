/*
 * Checks that isOpenableRemoteLink accepts http and https addresses with a host, whatever the case
 * of the scheme or the spaces around them.
 */
#include "models/remote_links.h"

#include <gtest/gtest.h>

TEST(RemoteLinks, OnlyWebAddressesOpen)
{
    for (const char *ok : {"https://dravik.example/group", " http://dravik.example ", "HTTPS://dravik.example/a?b=c"})
        EXPECT_TRUE(isOpenableRemoteLink(QString::fromLatin1(ok))) << ok;
    // Other schemes, a missing scheme or host, and a space inside the host are refused.
    for (const char *refused : {"file:///etc/passwd", "javascript:alert(1)", "smb://host/share", "tg://resolve?domain=x",
                                "dravik.example/group", "", "https://", "https://exa mple.com"})
        EXPECT_FALSE(isOpenableRemoteLink(QString::fromLatin1(refused))) << refused;
}
