#pragma once
// Profiles: the profile record with its JSON form, the subscription usage
// record and its header reader, the rule link record, the label rules and the
// download, check and storing of a profile's configuration.

#include "models/record.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QSet>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// ---- SubscriptionInfo ----

struct SubscriptionInfo {
    qint64 upload = 0;
    qint64 download = 0;
    qint64 total = 0;
    qint64 expire = 0; // seconds since the epoch; 0 means none

    static constexpr auto fields()
    {
        using R = SubscriptionInfo;
        return std::tuple{
            rec::field("upload", &R::upload),
            rec::field("download", &R::download),
            rec::field("total", &R::total),
            rec::field("expire", &R::expire),
        };
    }
    DRAVIK_JSON_RECORD(SubscriptionInfo)

    // The usage from a "subscription-userinfo" header text
    // ("upload=1; download=2; total=3; expire=4"); all 0 without a text.
    static SubscriptionInfo formHString(const std::optional<QString> &text);
};

// ---- Profile ----

struct Profile {
    static constexpr qint64 kSubscriptionProfileId = 999999;

    qint64 id = 0;
    QString label;
    std::optional<QString> currentGroupName;
    QString url;
    std::optional<DateTime> lastUpdateDate;
    std::chrono::microseconds autoUpdateDuration{0};
    std::optional<SubscriptionInfo> subscriptionInfo;
    bool autoUpdate = true;
    StringMap selectedMap;
    QSet<QString> unfoldSet;
    OverwriteType overwriteType = OverwriteType::standard;
    std::optional<qint64> scriptId;
    std::optional<QString> matchTarget;
    std::optional<qint64> order;

    static constexpr auto fields()
    {
        using R = Profile;
        return std::tuple{
            rec::field<rec::Required<qint64>>("id", &R::id),
            rec::field("label", &R::label),
            rec::field("currentGroupName", &R::currentGroupName),
            rec::field("url", &R::url),
            rec::field("lastUpdateDate", &R::lastUpdateDate),
            rec::field<rec::Required<std::chrono::microseconds>>("autoUpdateDuration", &R::autoUpdateDuration),
            rec::field("subscriptionInfo", &R::subscriptionInfo),
            rec::field("autoUpdate", &R::autoUpdate),
            rec::field("selectedMap", &R::selectedMap),
            rec::field("unfoldSet", &R::unfoldSet),
            rec::field("overwriteType", &R::overwriteType),
            rec::field("scriptId", &R::scriptId),
            rec::field("matchTarget", &R::matchTarget),
            rec::field("order", &R::order),
        };
    }
    DRAVIK_JSON_RECORD(Profile)

    // The trimmed label, or the id when it is blank.
    QString realLabel() const;
};

// ---- ProfileRuleLink ----

struct ProfileRuleLink {
    std::optional<qint64> profileId;
    qint64 ruleId = 0;
    std::optional<RuleScene> scene;
    std::optional<QString> order;

    static constexpr auto fields()
    {
        using R = ProfileRuleLink;
        return std::tuple{
            rec::field("profileId", &R::profileId),
            rec::field("ruleId", &R::ruleId),
            rec::field("scene", &R::scene),
            rec::field("order", &R::order),
        };
    }
    DRAVIK_RECORD(ProfileRuleLink)

    // The present parts of (profile id, rule id, scene name) joined by "_", e.g. "12_7_added".
    QString key() const;
};

// ---- services the profile operations use ----

// A downloaded file: its response headers and its body (absent when none came).
struct FileResponse {
    QList<std::pair<QByteArray, QByteArray>> headers;
    std::optional<QByteArray> body;

    // The first header of that name (case-insensitive), or none.
    std::optional<QString> header(const QByteArray &name) const;
};

// The download side, supplied by the service client.
class ProfileDownloadService {
public:
    virtual ~ProfileDownloadService() = default;
    // True when a remote configuration is loaded whose subscription User-Agent is not blank.
    virtual bool hasSubscribeUserAgent() const = 0;
    // Loads the remote configuration; swallows its own failures.
    virtual QCoro::Task<> ensureOssConfigLoaded() = 0;
    // A direct GET with the subscription User-Agent (one retry on a transient
    // failure); failures are thrown as user-facing errors.
    virtual QCoro::Task<FileResponse> getFileResponseForUrl(QString url) = 0;
};

// The stored forms of configurations, supplied by the profile pipeline.
class ProfileConfigStore {
public:
    virtual ~ProfileConfigStore() = default;
    // The signed-in user's identifier from the cached user information, or none.
    virtual std::optional<QString> resolveCachedUserUuid() = 0;
    // Plain configuration bytes from downloaded or stored bytes; empty when
    // nothing usable comes out. Never throws.
    virtual QByteArray decryptConfigBytes(const QByteArray &bytes, const std::optional<QString> &userId) = 0;
    // Writes the text (UTF-8) in the encrypted at-rest form, atomically (a
    // temporary file renamed into place), making the parent folders; throws on
    // refusal or failure, leaving any earlier file unchanged.
    virtual void writeEncryptedConfigFile(const QString &path, const QByteArray &utf8) = 0;
};

void setProfileDownloadService(std::shared_ptr<ProfileDownloadService> service);
void setProfileConfigStore(std::shared_ptr<ProfileConfigStore> store);
// Whether start-up has installed them.
bool hasProfileDownloadService();
bool hasProfileConfigStore();

// Checks configuration bytes: empty text when acceptable, else the reason.
using ConfigValidator = std::function<QCoro::Task<QString>(QByteArray)>;

// ---- operations on one profile ----

namespace ProfileExtension {

// The profile's configuration file. Legacy subscription files are moved to
// their current names first. With create the profiles folder is made; the
// file itself is never created empty (it appears only when it is written).
QString getFile(const Profile &profile, bool create = true);
inline QString file(const Profile &profile) { return getFile(profile, true); }

// Downloads the configuration from the profile's url, checks and stores it;
// gives the profile with its new label, usage and update time.
QCoro::Task<Profile> update(Profile profile, ConfigValidator validator);
// The stored profile with what a download of it brought (label, subscription
// information, update time, address): a download takes time, and every
// other field (proxy picks, groups, options) may have changed meanwhile.
Profile withDownload(Profile stored, const Profile &downloaded);
// update when the file is missing and the profile has an address; else none.
QCoro::Task<std::optional<Profile>> checkAndUpdateAndCopy(Profile profile, ConfigValidator validator);
// Decodes, checks and stores configuration bytes; gives the profile with the
// new update time. Nothing is written before the validator accepts.
QCoro::Task<Profile> saveFile(Profile profile, QByteArray bytes, ConfigValidator validator);

} // namespace ProfileExtension

// ---- operations on a list of profiles ----

namespace ProfilesExt {

std::optional<Profile> getProfile(const QList<Profile> &profiles, qint64 id);
// A label no other profile of the list carries: Work, Work(1), Work(2), ...
QString getLabel(const QList<Profile> &profiles, const QString &label, qint64 id);
Profile optimizeLabel(const QList<Profile> &profiles, Profile profile);

} // namespace ProfilesExt
