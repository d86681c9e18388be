#pragma once
// Where profile files and provider caches live below the profiles folder.
// The service subscription profile (id 999999) is stored under a fixed
// 16-character name; older installations used its id, and those names are
// moved to the current ones before any profile file is looked up.

#include <QString>
#include <QtGlobal>

inline constexpr qint64 kSubscriptionProfileId = 999999;
inline constexpr const char *kSubscriptionProfileBasename = "fa9b5c73b8c0213d";
inline constexpr const char *kProvidersFolderName = "providers";
inline constexpr const char *kProxyProvidersKind = "proxies";
inline constexpr const char *kRuleProvidersKind = "rules";

// "fa9b5c73b8c0213d" for the subscription profile, else the id in decimal.
QString profileDiskBasename(qint64 id);
// Basename + ".dat" for the subscription profile, + ".yaml" for the others.
QString profileDiskFileName(qint64 id);
QString profileDiskPath(const QString &profilesFolder, qint64 id);

QString legacySubscriptionProfileDiskPath(const QString &profilesFolder);
QString providersRootPath(const QString &profilesFolder);
QString profileProvidersDirPath(const QString &profilesFolder, qint64 id);
QString subscriptionProvidersDirPath(const QString &profilesFolder);
QString legacySubscriptionProvidersDirPath(const QString &profilesFolder);

// providers / basename / kind / MD5 of the key text (no extension).
QString getProvidersFilePathInner(const QString &profilesFolder, qint64 id, const QString &kind, const QString &keyText);

// Creates the "proxies" and "rules" folders of a profile's provider folder.
void ensureProviderDirs(const QString &profilesFolder, qint64 id);

// Renames "999999.yaml" and "providers/999999" to the current names when the
// current ones do not exist. Nothing is copied or deleted. A failed rename
// throws MessageException.
void migrateLegacySubscriptionProfileFiles(const QString &profilesFolder);

// Lower-case hexadecimal MD5 of the text's UTF-8 bytes.
QString md5Hex(const QString &text);
QString md5Hex(const QByteArray &bytes);
