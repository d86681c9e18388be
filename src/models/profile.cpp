/*
 * Reads subscription usage headers, fetches and stores profile configurations, and keeps profile
 * labels unique. A download runs from checkAndUpdateAndCopy through update to saveFile, which
 * decodes, validates and then writes the bytes. The network and storage sides are reached through
 * two process-wide slots, which must be filled by the setters before update or saveFile runs;
 * otherwise those throw std::logic_error. The profile operations work on copies and return the
 * changed record, so the caller has to put the result back into its own list.
 */
#include "models/profile.h"

#include "foundation/app_path.h"
#include "foundation/clock.h"
#include "foundation/errors.h"
#include "foundation/utils.h"

#include <QDir>
#include <QFileInfo>

#include <stdexcept>
#include <utility>

// ---- SubscriptionInfo ----

namespace {

// Reads a decimal or 0x-prefixed integer with one optional sign: "-0x1F" gives -31 and "010" gives
// 10. Fractions, stray characters and values too large for qint64 give none.
std::optional<qint64> parseHeaderInteger(const QString &text)
{
    QString body = text;
    bool negative = false;
    if (body.startsWith(QLatin1Char('-')) || body.startsWith(QLatin1Char('+'))) {
        negative = body.startsWith(QLatin1Char('-'));
        body = body.mid(1);
    }
    bool ok = false;
    qint64 value = 0;
    if (body.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        const QString digits = body.mid(2);
        // toLongLong would accept a sign of its own, so a second one, as in "0x-5" or "--5", is
        // turned away here and in the decimal branch.
        if (digits.isEmpty() || digits.startsWith(QLatin1Char('-')) || digits.startsWith(QLatin1Char('+')))
            return std::nullopt;
        value = digits.toLongLong(&ok, 16);
    } else {
        if (body.isEmpty() || body.startsWith(QLatin1Char('-')) || body.startsWith(QLatin1Char('+')))
            return std::nullopt;
        value = body.toLongLong(&ok, 10);
    }
    if (!ok)
        return std::nullopt;
    return negative ? -value : value;
}

} // namespace

SubscriptionInfo SubscriptionInfo::formHString(const std::optional<QString> &text)
{
    if (!text)
        return {};
    QMap<QString, std::optional<qint64>> values;
    for (const QString &rawPart : text->split(QLatin1Char(';'))) {
        const QString part = rawPart.trimmed();
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        // A position of -1 means no "=" and 0 means no name; "=" in last place means no value.
        // Such parts are skipped without affecting the others.
        if (part.isEmpty() || eq <= 0 || eq == part.size() - 1)
            continue;
        const QString key = part.left(eq).trimmed();
        const QString value = part.mid(eq + 1).trimmed();
        if (key.isEmpty() || value.isEmpty())
            continue;
        // A repeated key replaces the earlier one even when its value is unreadable: "total=5;
        // total=x" ends with a total of 0. Keys are case-sensitive.
        values.insert(key, parseHeaderInteger(value));
    }
    auto get = [&](const char *key) { return values.value(QString::fromLatin1(key)).value_or(0); };
    // Filled by position, so this order has to match the member order of SubscriptionInfo.
    return {get("upload"), get("download"), get("total"), get("expire")};
}

// ---- Profile ----

QString Profile::realLabel() const
{
    const QString trimmed = label.trimmed();
    return trimmed.isEmpty() ? QString::number(id) : trimmed;
}

// Absent parts leave no empty slot: rule 7 without a profile or scene gives just "7". The order
// field plays no part in the key.
QString ProfileRuleLink::key() const
{
    QStringList parts;
    if (profileId)
        parts << QString::number(*profileId);
    parts << QString::number(ruleId);
    if (scene)
        parts << enumName(*scene);
    return parts.join(QLatin1Char('_'));
}

std::optional<QString> FileResponse::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(value);
    return std::nullopt;
}

// ---- services ----

namespace {

// A function-local static is created on first use, so installing a service doesn't depend on the
// initialization order of other globals. The reference returned lets the setter replace the
// pointer in place.
std::shared_ptr<ProfileDownloadService> &downloadSlot()
{
    static std::shared_ptr<ProfileDownloadService> service;
    return service;
}

std::shared_ptr<ProfileConfigStore> &storeSlot()
{
    static std::shared_ptr<ProfileConfigStore> store;
    return store;
}

// Returns its own shared pointer, so an operation that is suspended keeps its service alive even
// if another is installed meanwhile.
template <typename T>
std::shared_ptr<T> required(const std::shared_ptr<T> &service, const char *what)
{
    if (!service)
        throw std::logic_error(std::string(what) + " is not installed");
    return service;
}

} // namespace

void setProfileDownloadService(std::shared_ptr<ProfileDownloadService> service) { downloadSlot() = std::move(service); }

void setProfileConfigStore(std::shared_ptr<ProfileConfigStore> store) { storeSlot() = std::move(store); }

bool hasProfileDownloadService() { return downloadSlot() != nullptr; }

bool hasProfileConfigStore() { return storeSlot() != nullptr; }

// ---- operations on one profile ----

QString ProfileExtension::getFile(const Profile &profile, bool create)
{
    const QString profiles = appPath().profilesPath();
    // Has to come before any use of the path; otherwise an existence test by the caller would miss
    // a file still under its old name.
    AppPath::migrateLegacySubscriptionProfileFiles(profiles);
    const QString path = AppPath::profileDiskPath(profiles, profile.id);
    if (create && !QFileInfo(profiles).isDir() && !QDir().mkpath(profiles))
        throw MessageException(QStringLiteral("Cannot create directory %1").arg(profiles));
    return path;
}

// Both parameters are taken by value because the coroutine may resume after the caller's own
// objects are gone.
QCoro::Task<Profile> ProfileExtension::update(Profile profile, ConfigValidator validator)
{
    const auto service = required(downloadSlot(), "profile download service");
    if (!service->hasSubscribeUserAgent()) {
        try {
            co_await service->ensureOssConfigLoaded();
        } catch (...) {
            // The download goes on with whatever User-Agent is known.
        }
    }
    const FileResponse response = co_await service->getFileResponseForUrl(profile.url);

    // The first non-blank choice wins: the profile's own label, the file name from the response,
    // then the id. A blank label with no such header on profile 42 becomes "42".
    QString label = profile.label.trimmed();
    if (label.isEmpty())
        label = Utils::getFileNameForDisposition(response.header("content-disposition")).value_or(QString()).trimmed();
    if (label.isEmpty())
        label = QString::number(profile.id);

    Profile updated = profile;
    updated.label = label;
    // Without the header this stores a usage record of zeros, not an absent one, and replaces any
    // earlier figures.
    updated.subscriptionInfo = SubscriptionInfo::formHString(response.header("subscription-userinfo"));
    // An absent body goes on as empty bytes, leaving saveFile to reject it if nothing decodes.
    co_return co_await saveFile(std::move(updated), response.body.value_or(QByteArray()), std::move(validator));
}

// No check is made that both records have the same id; the caller pairs them.
Profile ProfileExtension::withDownload(Profile stored, const Profile &downloaded)
{
    stored.label = downloaded.label;
    stored.subscriptionInfo = downloaded.subscriptionInfo;
    stored.lastUpdateDate = downloaded.lastUpdateDate;
    stored.url = downloaded.url;
    return stored;
}

QCoro::Task<std::optional<Profile>> ProfileExtension::checkAndUpdateAndCopy(Profile profile, ConfigValidator validator)
{
    // Passing false keeps this lookup from creating the profiles folder. Any existing file,
    // however old, rules out a download.
    const QString path = getFile(profile, false);
    if (QFileInfo::exists(path) || profile.url.isEmpty())
        co_return std::nullopt;
    co_return co_await update(std::move(profile), std::move(validator));
}

QCoro::Task<Profile> ProfileExtension::saveFile(Profile profile, QByteArray bytes, ConfigValidator validator)
{
    const auto store = required(storeSlot(), "profile configuration store");
    const std::optional<QString> userId = store->resolveCachedUserUuid();
    QByteArray decoded = store->decryptConfigBytes(bytes, userId);
    // Only one form of a large profile is held at a time.
    bytes = QByteArray();
    if (decoded.isEmpty())
        throw MessageException(QStringLiteral("subscription decrypt failed"));
    // The validator sees the decoded bytes before the UTF-8 repair below. Passing them by value is
    // cheap, since QByteArray shares its data until one side changes it.
    const QString reason = co_await validator(decoded);
    if (!reason.isEmpty())
        throw MessageException(reason);
    // Stored as UTF-8 with any malformed sequence replaced, written from the
    // bytes themselves when they are well formed (a large profile is then
    // never held as UTF-16 text as well).
    if (!decoded.isValidUtf8())
        decoded = QString::fromUtf8(decoded).toUtf8();
    // The exchange empties decoded, so this coroutine holds the configuration no longer than the
    // write itself.
    store->writeEncryptedConfigFile(getFile(profile, true), std::exchange(decoded, QByteArray()));
    profile.lastUpdateDate = DateTime::now();
    co_return profile;
}

// ---- operations on a list of profiles ----

std::optional<Profile> ProfilesExt::getProfile(const QList<Profile> &profiles, qint64 id)
{
    for (const Profile &p : profiles)
        if (p.id == id)
            return p;
    return std::nullopt;
}

QString ProfilesExt::getLabel(const QList<Profile> &profiles, const QString &label, qint64 id)
{
    QString candidate = label.trimmed();
    if (candidate.isEmpty())
        candidate = QString::number(id);
    // The profile's own entry is ignored, so it can keep its present label. The comparison is
    // exact and case-sensitive.
    auto taken = [&](const QString &text) {
        for (const Profile &p : profiles)
            if (p.id != id && p.label == text)
                return true;
        return false;
    };
    // Each round builds on the last candidate: with Work and Work(1) taken by others, Work is
    // tried, then Work(1), then Work(2) is returned. Ending relies on getOverwriteLabel giving a
    // new text each time.
    while (taken(candidate))
        candidate = Utils::getOverwriteLabel(candidate);
    return candidate;
}

Profile ProfilesExt::optimizeLabel(const QList<Profile> &profiles, Profile profile)
{
    profile.label = getLabel(profiles, profile.label, profile.id);
    return profile;
}
