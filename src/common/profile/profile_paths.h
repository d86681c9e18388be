#pragma once
// Provider caches of a profile: "providers" / the profile's file basename /
// "proxies" or "rules" / the MD5 of the provider's key text. The profile file
// names themselves and the legacy subscription move live in AppPath.

#include "foundation/app_path.h"

#include <QString>

inline constexpr const char *kProxyProvidersKind = "proxies";
inline constexpr const char *kRuleProvidersKind = "rules";

// providers / basename (the fixed name for the subscription profile).
QString profileProvidersDirPath(const QString &profilesFolder, qint64 id);

// providers / basename / kind / MD5 of the key text (no extension).
QString getProvidersFilePathInner(const QString &profilesFolder, qint64 id, const QString &kind, const QString &keyText);
