#pragma once
// The program's key-value store for plain settings: one JSON object in
// "shared_preferences.json" in the support directory, kept in memory and
// written back atomically on every change.
//
// The store is opened once, when the object is made. A file that was read
// whole and is not a JSON object is damaged: it is moved aside as
// "shared_preferences.damaged-<ms>.json" (logged as an error) and the store
// starts empty. A file that cannot be opened or read is left alone and the
// store stays unavailable for the process: every read gives none and every
// write false, so start-up can reach the point where it tells the user.

#include "foundation/errors.h"
#include "foundation/json.h"
#include "foundation/logging.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class Preferences {
public:
    // Opens the store in supportDir at once (the folder is made 0700).
    explicit Preferences(QString supportDir);

    // The process-wide store, made at first use in defaultSupportDirectory().
    static Preferences &instance();
    // Replaces the process-wide store (tests, start-up); nullptr restores the default.
    static void setInstance(Preferences *preferences);
    // The support directory of AppPath (DRAVIK_SUPPORT_DIR when set).
    static QString defaultSupportDirectory();

    static constexpr const char *kFileName = "shared_preferences.json";
    // Keys this store reads and writes itself.
    static constexpr const char *kConfigKey = "config";
    static constexpr const char *kVersionKey = "version";
    static constexpr const char *kClashConfigKey = "clash_config";
    static constexpr const char *kSystemDnsRecordKey = "system_dns_record";
    static constexpr const char *kLastTokenRefreshAtKey = "last_token_refresh_at";
    // The local data version this build writes.
    static constexpr int kCurrentVersion = 1;

    bool isInit() const { return m_open; }
    QString supportDirectory() const { return m_dir; }
    QString filePath() const;

    std::optional<QString> getString(const QString &key) const;
    bool setString(const QString &key, const QString &value);
    std::optional<bool> getBool(const QString &key) const;
    bool setBool(const QString &key, bool value);
    std::optional<qint64> getInt(const QString &key) const;
    bool setInt(const QString &key, qint64 value);
    bool remove(const QString &key);
    bool contains(const QString &key) const;
    // Every stored key, in the store's order.
    QStringList keys() const;
    // Removes every key.
    void clearPreferences();

    // The "config" object; none when absent or unreadable (logged, and a copy
    // of unreadable text is kept beside the store).
    std::optional<Json> getConfigMap();
    // Stores the settings record's JSON form under "config".
    bool saveConfig(const Json &config);
    std::optional<Json> getClashConfigMap();
    void clearClashConfig();
    // The stored data version; 0 when absent or when the store is unavailable.
    int getVersion() const;
    void setVersion();

    // The saved system DNS record, read with Record::fromJson(const Json &)
    // which gives an optional record (none for anything it cannot read).
    template <typename Record>
    std::optional<Record> getSystemDnsRecord()
    {
        std::optional<Json> value = readJsonValue(kSystemDnsRecordKey, "getSystemDnsRecord error ", false);
        if (!value)
            return std::nullopt;
        try {
            std::optional<Record> record = Record::fromJson(*value);
            if (!record)
                commonPrint().log(QStringLiteral("getSystemDnsRecord error not a system DNS record"), LogLevel::warning);
            return record;
        } catch (const std::exception &e) {
            commonPrint().log(QStringLiteral("getSystemDnsRecord error ") + exceptionText(e), LogLevel::warning);
            return std::nullopt;
        }
    }
    void saveSystemDnsRecord(const Json &record);
    void clearSystemDnsRecord();

    // Writes text beside the store as "<key>.damaged-<ms>.txt" so that an
    // unreadable value is never lost; gives the copy's path or "" on failure.
    QString keepDamagedCopy(const QString &key, const QString &text) const;

private:
    bool open();
    bool setDamagedFileAside(const QString &problem);
    const Json *find(const QString &key) const;
    bool put(const QString &key, Json value);
    bool writeAll(const Json &data) const;
    // The JSON text under key decoded; with requireObject the value must be an
    // object. Failures are logged as logPrefix + error and give none.
    std::optional<Json> readJsonValue(const char *key, const char *logPrefix, bool requireObject, bool keepDamaged = false);

    QString m_dir;
    bool m_open = false;
    Json m_data = Json::object();
};
