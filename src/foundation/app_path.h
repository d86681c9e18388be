#pragma once
// Where the program keeps its files. Every other part asks AppPath for a path.
//
// The home directory is the platform's application support directory; the
// environment variables DRAVIK_SUPPORT_DIR, DRAVIK_CACHE_DIR, DRAVIK_TEMP_DIR
// and DRAVIK_DOWNLOADS_DIR replace the platform's directories (tests and
// stand-ins point them at temporary folders).

#include <QString>

class AppPath {
public:
    // The id of the service subscription profile and its fixed file base name.
    static constexpr qint64 kSubscriptionProfileId = 999999;
    static constexpr const char *kSubscriptionBasename = "fa9b5c73b8c0213d";

    // Looks the directories up now (environment first, then the platform).
    AppPath();

    // ---- the home (support) directory and its layout ----
    QString homeDirPath() const { return m_home; }
    QString configFilePath() const;        // home/config.yaml
    QString databasePath() const;          // home/database.sqlite
    QString sharedPreferencesPath() const; // home/shared_preferences.json
    QString profilesPath() const;          // home/profiles
    QString getProvidersRootPath() const;  // home/profiles/providers
    QString scriptsDirPath() const;        // home/scripts
    QString getScriptPath(const QString &id) const; // home/scripts/<id>.js
    QString systemProxyMarkerPath() const; // home/system_proxy_active.marker
    QString updatesDirPath() const;        // home/updates

    // Creates providers/<profile folder>/proxies and .../rules when missing;
    // throws MessageException when a folder cannot be made.
    void ensureProviderDirs(qint64 profileId) const;
    // The profile's configuration file under the profiles folder.
    QString getProfilePathForId(qint64 id) const;
    // Moves the subscription profile's legacy file and provider folder to their
    // current names (see migrateLegacySubscriptionProfileFiles).
    void migrateLegacySubscriptionProfileStorage() const;

    // ---- outside the home directory ----
    QString cacheDirPath() const { return m_cache; }
    QString tempDirPath() const { return m_temp; }
    // A fresh path in the temporary directory: "temp" + a unique id.
    QString tempFilePath() const;
    // The downloads directory, or the home directory when the platform has none.
    QString downloadDirPath() const;

    static QString executableDirPath();
    static QString executableExtension();
    static QString corePath();

    // ---- profile file names (the subscription profile has a fixed name) ----
    static QString profileDiskBasename(qint64 id);
    static QString profileDiskFileName(qint64 id);
    static QString profileDiskPath(const QString &profilesFolder, qint64 id);
    static QString legacySubscriptionProfileDiskPath(const QString &profilesFolder);
    static QString providersRootPath(const QString &profilesFolder);   // profiles/providers
    static QString profileProvidersDirPath(const QString &profilesFolder, qint64 id); // providers/<basename>
    // Creates the "proxies" and "rules" folders of the profile's provider folder.
    static void ensureProviderDirs(const QString &profilesFolder, qint64 id);
    static QString subscriptionProvidersDirPath(const QString &profilesFolder);
    static QString legacySubscriptionProvidersDirPath(const QString &profilesFolder);
    // When the current subscription file is missing and "999999.yaml" exists,
    // renames it; likewise for providers/999999. Nothing is copied or deleted;
    // a failed rename throws MessageException.
    static void migrateLegacySubscriptionProfileFiles(const QString &profilesFolder);

    // The process-wide instance, made at first use.
    static AppPath &instance();
    // Looks the directories up again (tests that change the environment).
    static void reload();

private:
    QString m_home;
    QString m_cache;
    QString m_temp;
    mutable QString m_downloads;
    mutable bool m_downloadsResolved = false;
};

inline AppPath &appPath() { return AppPath::instance(); }

// The exported log file name: "Dravik_" + local date (yyyy-MM-dd) + ".log".
QString logFileName();
