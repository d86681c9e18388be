/*
 * Pins the names of provider cache files on disk: id 42 appears as it is, 999999 as a hex name,
 * and the last argument as its MD5.
 */
#include "common/profile/profile_paths.h"

#include <gtest/gtest.h>

namespace {

TEST(ProfilePaths, ProviderCacheFiles)
{
    EXPECT_EQ(profileProvidersDirPath(QStringLiteral("/p"), 999999), QStringLiteral("/p/providers/fa9b5c73b8c0213d"));
    EXPECT_EQ(profileProvidersDirPath(QStringLiteral("/p"), 42), QStringLiteral("/p/providers/42"));
    // MD5 of "abc".
    EXPECT_EQ(getProvidersFilePathInner(QStringLiteral("/p"), 7, QStringLiteral("rules"), QStringLiteral("abc")),
              QStringLiteral("/p/providers/7/rules/900150983cd24fb0d6963f7d28e17f72"));
}

} // namespace
