/*
 * Turns one legacy settings object into rows, script files and profile files, and collects a
 * warning for entries it has to skip. Converter does the work in a fixed order: scripts and
 * top-level rules come before profiles, because profiles refer to them by old id, and links are
 * checked once the surviving rows are known. The id table and the growing result are shared by its
 * methods. oldToNowTask runs the same conversion on a worker and logs the warnings once it has
 * finished.
 */
#include "database/legacy_migration.h"

#include "common/profile/profile_paths.h"
#include "foundation/clock.h"
#include "foundation/errors.h"
#include "foundation/identifiers.h"
#include "foundation/logging.h"
#include "foundation/utils.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace {

// Throws when the value is not a string, so callers test is_string() first.
QString text(const Json &j) { return QString::fromStdString(j.get<std::string>()); }

// Old identifiers become file names; only plain names are accepted.
bool safeFileName(const QString &name)
{
    // Both kinds of separator are refused on every platform, so "a/b" and "a\b" are turned down
    // alike. The name is tested before ".yaml" is added.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(QLatin1Char('/')) &&
           !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

class Converter {
public:
    Converter(QString source, QString target, qint64 nowSeconds)
        : m_sourceProfiles(QDir(source).filePath(QStringLiteral("profiles"))),
          m_targetHome(std::move(target)),
          m_now(nowSeconds)
    {
    }

    // Good for one call: the result is moved out at the end, and the id table stays filled.
    LegacyMigrationData run(Json settings)
    {
        if (!settings.is_object()) {
            warn(QStringLiteral("Legacy settings are not an object; nothing migrated"));
            m_out.configMap = Json::object();
            return std::move(m_out);
        }
        accessControl(settings);
        // The new key gets a copy and the old key stays, so configMap holds both.
        settings["appSettingProps"] = settings.contains("appSetting") ? settings["appSetting"] : Json::object();
        settings["proxiesStyleProps"] = settings.contains("proxiesStyle") ? settings["proxiesStyle"] : Json(nullptr);
        scripts(settings);
        globalRules(settings);
        profiles(settings);
        // Has to follow profiles(), which adds links and may cut rules off again.
        dropDanglingLinks();
        const Json &current = json::at(settings, "currentProfileId");
        settings["currentProfileId"] = current.is_string() && m_ids.contains(text(current)) ? Json(m_ids.value(text(current))) : Json(nullptr);
        m_out.configMap = std::move(settings);
        return std::move(m_out);
    }

private:
    void warn(const QString &message) { m_out.warnings.append(message); }

    // The first request for an old id creates the number and later ones return it, so references
    // resolve to the same row. The entry is made before its conversion is known to succeed.
    qint64 newId(const QString &oldId)
    {
        auto it = m_ids.find(oldId);
        if (it == m_ids.end())
            it = m_ids.insert(oldId, snowflake().id());
        return *it;
    }

    void accessControl(Json &settings)
    {
        if (settings.contains("accessControl")) {
            Json &access = settings["accessControl"];
            if (access.is_object()) {
                // The switch lay beside the old object; it moves inside before the object is
                // copied into vpnProps, so that the copy carries it too.
                access["enable"] = json::at(settings, "isAccessControl");
                if (settings.contains("vpnProps") && settings["vpnProps"].is_object())
                    settings["vpnProps"]["accessControl"] = access;
            } else {
                warn(QStringLiteral("Legacy accessControl is not an object; left as it was"));
            }
        }
        // Also runs without a top-level accessControl, so one that was already inside vpnProps
        // still reaches the new key; with neither, the new key is null.
        if (settings.contains("vpnProps") && settings["vpnProps"].is_object()) {
            Json &vpn = settings["vpnProps"];
            vpn["accessControlProps"] = vpn.contains("accessControl") ? vpn["accessControl"] : Json(nullptr);
        }
    }

    void scripts(const Json &settings)
    {
        // A copy, since the variable is replaced by the nested list when the top-level one is
        // missing, empty or not an array.
        Json list = json::at(settings, "scripts");
        if (!list.is_array() || list.empty())
            list = json::at(json::at(settings, "scriptProps"), "scripts");
        if (!list.is_array())
            return;
        for (const Json &entry : list) {
            const Json &id = json::at(entry, "id");
            const Json &content = json::at(entry, "content");
            const Json &label = json::at(entry, "label");
            if (!id.is_string() || !content.is_string() || !label.is_string()) {
                warn(QStringLiteral("Legacy script skipped: ") + json::dump(entry).left(120));
                continue;
            }
            const qint64 scriptId = newId(text(id));
            try {
                // The file is written before the row is added, so a failed write leaves no row
                // pointing at a file that could not be stored.
                FileExt::safeWriteAsString(QDir(m_targetHome).filePath(QStringLiteral("scripts/%1.js").arg(scriptId)), text(content));
            } catch (const std::exception &e) {
                warn(QStringLiteral("Legacy script %1 skipped: %2").arg(text(id), exceptionText(e)));
                continue;
            }
            m_out.scripts.append(RawScript{scriptId, text(label), m_now});
        }
    }

    // A rule entry with a text id, under its new id; none when malformed.
    std::optional<Rule> rule(Json entry, const char *where)
    {
        const Json &id = json::at(entry, "id");
        if (!id.is_string()) {
            warn(QStringLiteral("Legacy %1 without a text id skipped: %2").arg(QLatin1String(where), json::dump(entry).left(120)));
            return std::nullopt;
        }
        // entry is the method's own copy, so the list inside settings keeps its text ids. The
        // number has to be in place before fromJson reads the entry.
        entry["id"] = newId(text(id));
        try {
            return Rule::fromJson(entry);
        } catch (const std::exception &e) {
            warn(QStringLiteral("Legacy %1 skipped: %2").arg(QLatin1String(where), exceptionText(e)));
            return std::nullopt;
        }
    }

    void globalRules(const Json &settings)
    {
        const Json &list = json::at(settings, "rules");
        if (!list.is_array())
            return;
        for (const Json &entry : list) {
            if (auto r = rule(entry, "rule")) {
                m_out.rules.append(*r);
                // A link without a profile id marks a top-level rule; dropDanglingLinks tests such
                // a link for its rule alone.
                m_out.links.append(ProfileRuleLink{std::nullopt, r->id, std::nullopt, std::nullopt});
            }
        }
    }

    void profiles(const Json &settings)
    {
        const Json &list = json::at(settings, "profiles");
        if (!list.is_array())
            return;
        // Taken by value because the id, scriptId and overwriteType are written into it before
        // parsing.
        for (Json entry : list) {
            const Json &id = json::at(entry, "id");
            if (!id.is_string()) {
                warn(QStringLiteral("Legacy profile without a text id skipped"));
                continue;
            }
            // Saved now because id refers into entry and turns into a number two lines below; the
            // warnings and the file lookup still need the old text.
            const QString oldId = text(id);
            const qint64 profileId = newId(oldId);
            entry["id"] = profileId;
            // The rules a skipped profile added go with it.
            const qsizetype rulesBefore = m_out.rules.size();
            const qsizetype linksBefore = m_out.links.size();
            // Comes before fromJson, which should see the scriptId and overwriteType that
            // overwrite() sets.
            if (entry.contains("overwrite") && entry["overwrite"].is_object())
                overwrite(entry, profileId);
            try {
                m_out.profiles.append(Profile::fromJson(entry));
            } catch (const std::exception &e) {
                warn(QStringLiteral("Legacy profile %1 skipped: %2").arg(oldId, exceptionText(e)));
                // Cuts the lists back to their earlier length: with 10 rules before and 2 added by
                // this profile, 10 remain. The ids stay in m_ids, so a later profile may still
                // link to a removed rule until dropDanglingLinks runs.
                m_out.rules.resize(rulesBefore);
                m_out.links.resize(linksBefore);
                continue;
            }
            // Done last, so a skipped profile copies no file. A missing or failed copy does not
            // remove the profile row.
            copyProfileFile(oldId, profileId);
        }
    }

    void overwrite(Json &entry, qint64 profileId)
    {
        // A copy: writing keys of the entry moves its members.
        const Json overwrite = entry["overwrite"];
        const Json &standard = json::at(overwrite, "standardOverwrite");
        const Json &added = json::at(standard, "addedRules");
        if (added.is_array()) {
            for (const Json &ruleEntry : added) {
                if (auto r = rule(ruleEntry, "added rule")) {
                    m_out.rules.append(*r);
                    m_out.links.append(ProfileRuleLink{profileId, r->id, RuleScene::added, std::nullopt});
                }
            }
        }
        const Json &disabled = json::at(standard, "disabledRuleIds");
        if (disabled.is_array()) {
            for (const Json &ruleId : disabled) {
                // Looks the id up instead of calling newId, which would invent a number for an
                // unknown rule. Unknown ids are passed over without a warning.
                if (ruleId.is_string() && m_ids.contains(text(ruleId)))
                    m_out.links.append(ProfileRuleLink{profileId, m_ids.value(text(ruleId)), RuleScene::disabled, std::nullopt});
            }
        }
        // Without a scriptOverwrite the entry's scriptId is left alone; with one, an id that is
        // not in the table becomes null.
        if (overwrite.contains("scriptOverwrite")) {
            const Json &scriptId = json::at(json::at(overwrite, "scriptOverwrite"), "scriptId");
            entry["scriptId"] = scriptId.is_string() && m_ids.contains(text(scriptId)) ? Json(m_ids.value(text(scriptId))) : Json(nullptr);
        }
        entry["overwriteType"] = json::at(overwrite, "type");
    }

    // The database refuses a link whose profile or rule is not stored with it,
    // and one refused link would fail the whole restore: keep only the links
    // between converted rows. A disabled id can name a rule that was skipped,
    // or resolve through the shared id table to a script or a profile.
    void dropDanglingLinks()
    {
        // Built from the rows that were kept, not from m_ids, which also holds the ids of skipped
        // entries.
        QSet<qint64> ruleIds;
        for (const Rule &r : std::as_const(m_out.rules))
            ruleIds.insert(r.id);
        QSet<qint64> profileIds;
        for (const Profile &p : std::as_const(m_out.profiles))
            profileIds.insert(p.id);
        QList<ProfileRuleLink> kept;
        kept.reserve(m_out.links.size());
        for (const ProfileRuleLink &link : std::as_const(m_out.links)) {
            if (!ruleIds.contains(link.ruleId)) {
                warn(QStringLiteral("Legacy rule link %1 dropped: no such rule").arg(link.key()));
                continue;
            }
            // A link with no profile id passes, since it belongs to a top-level rule.
            if (link.profileId && !profileIds.contains(*link.profileId)) {
                warn(QStringLiteral("Legacy rule link %1 dropped: no such profile").arg(link.key()));
                continue;
            }
            kept.append(link);
        }
        m_out.links = std::move(kept);
    }

    void copyProfileFile(const QString &oldId, qint64 profileId)
    {
        const QString source = resolveMigrationProfileSource(m_sourceProfiles, oldId);
        // No file is not an error: the profile is kept and no warning is given.
        if (source.isEmpty())
            return;
        const QString target = AppPath::profileDiskPath(QDir(m_targetHome).filePath(QStringLiteral("profiles")), profileId);
        try {
            FileExt::safeCopy(source, target);
        } catch (const std::exception &e) {
            warn(QStringLiteral("Legacy profile file of %1 not copied: %2").arg(oldId, exceptionText(e)));
        }
    }

    QString m_sourceProfiles;
    QString m_targetHome;
    qint64 m_now;
    // Old text id to new number. Being listed here does not prove that a row was stored.
    QHash<QString, qint64> m_ids;
    LegacyMigrationData m_out;
};

} // namespace

QString resolveMigrationProfileSource(const QString &profilesDir, const QString &oldId)
{
    const QDir dir(profilesDir);
    bool numeric = false;
    // The flag is also false for digits too large for 64 bits, so such an id is treated as a name.
    const qint64 id = oldId.toLongLong(&numeric);
    QStringList candidates;
    if (!numeric) {
        if (safeFileName(oldId))
            candidates.append(dir.filePath(oldId + QStringLiteral(".yaml")));
    } else {
        // The subscription profile has an older location, which is tried first; the ordinary
        // numbered path is the fallback.
        if (id == AppPath::kSubscriptionProfileId)
            candidates.append(AppPath::legacySubscriptionProfileDiskPath(profilesDir));
        candidates.append(AppPath::profileDiskPath(profilesDir, id));
    }
    for (const QString &candidate : candidates) {
        // The first candidate that is a file wins; a folder of that name does not count.
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    return {};
}

LegacyMigrationData migrateLegacySettings(Json settings, const QString &sourceHomeDir, const QString &targetHomeDir, qint64 nowSeconds)
{
    // Each call starts with an empty id table, so converting the same settings twice gives
    // different numbers.
    return Converter(sourceHomeDir, targetHomeDir, nowSeconds).run(std::move(settings));
}

QCoro::Task<LegacyMigrationData> oldToNowTask(Json settings, QString homeDir)
{
    // Whole seconds, rounded down: 5999 ms gives 5. Read once here, so the scripts of a run share
    // one time.
    const qint64 now = Clock::instance().nowMs() / 1000;
    // The lambda is mutable because moving settings out of its capture changes it; a const capture
    // would be copied instead.
    QFuture<LegacyMigrationData> future = QtConcurrent::run([settings = std::move(settings), homeDir, now]() mutable {
        return migrateLegacySettings(std::move(settings), homeDir, homeDir, now);
    });
    LegacyMigrationData data = co_await future;
    for (const QString &warning : data.warnings)
        commonPrint().log(QStringLiteral("[migration] ") + warning, LogLevel::warning);
    co_return data;
}
