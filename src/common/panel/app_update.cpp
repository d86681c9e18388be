/*
 * Turns a published update description into an offer to the user. A raw description is narrowed to
 * this platform, loses a download link that is not allowed and must still name a version;
 * checkForUpdate then compares it with the running version and builds a map of the shape
 * UpdateFlow reads. Between these stages the data travels as loosely typed Json in which null
 * means absent, so fields are read through nonEmptyText again and again. The service reports a
 * failed check and an up-to-date application alike, as no value.
 */
#include "common/panel/app_update.h"

#include "common/panel/config_service.h"
#include "common/global_state.h"
#include "common/panel/oss_config_codec.h"
#include "foundation/app_secrets.h"
#include "foundation/async.h"
#include "foundation/logging.h"
#include "foundation/utils.h"
#include "l10n/l10n.h"

namespace {

// Decides how a source is read: with one of these prefixes it is requested over HTTP, anything
// else is looked up as a DNS name.
bool isWebAddress(const QString &source)
{
    return source.startsWith(QLatin1String("http://")) || source.startsWith(QLatin1String("https://"));
}

// The value of key as non-empty trimmed text (numbers in their text form).
std::optional<QString> nonEmptyText(const Json &object, const char *key)
{
    const Json &value = json::at(object, key);
    if (value.is_null())
        return std::nullopt;
    // A version published as the number 12 is read as "12"; text made of blanks counts as absent.
    QString text = value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString::fromUtf8(json::dumpBytes(value));
    text = text.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// Keeps the key in the object with a null value when there is no text. Both branches spell out
// Json because the conditional needs one common type.
Json textOrNull(const std::optional<QString> &text) { return text ? Json(text->toStdString()) : Json(nullptr); }

// Used for web answers and TXT records alike, so both accept the same formats. Content that
// decodes to something other than an object counts as no description.
std::optional<Json> decodeDescription(const QString &text)
{
    auto map = OssConfigCodec::parseOssRemoteJson(text);
    if (map && map->is_object())
        return map;
    return std::nullopt;
}

// Serves the comparison only, so that "v1.2.0" and "1.2.0" are equal; the map for the interface
// keeps the version as published.
QString stripV(QString version)
{
    version.remove(QLatin1Char('v'));
    return version.trimmed();
}

} // namespace

UpdateSourceSettings UpdateSourceSettings::fromAppSecrets()
{
    UpdateSourceSettings s;
    const QStringList sources = AppSecrets::list(QStringLiteral("remoteConfigSources"));
    // With fewer than three sources the fallback stays empty, and fetchUpdateJsonFromUrl then
    // returns at once without a description.
    s.fallbackSource = sources.size() > 2 ? sources[2] : QString();
    s.aliDnsBase = AppSecrets::text(QStringLiteral("dohAliDnsBase"));
    s.cloudflareBase = AppSecrets::text(QStringLiteral("dohCloudflareBase"));
    return s;
}

AppUpdateService::AppUpdateService(UpdateSourceSettings settings, ConfigService *config, std::function<QString()> runningVersion,
                                   QObject *parent)
    : QObject(parent), m_settings(std::move(settings)), m_config(config), m_runningVersion(std::move(runningVersion)),
      m_http(new HttpClient(this))
{
    // Fifteen seconds for each phase of a request, the same figures the DNS lookup gets. The
    // client is a child of this service and is destroyed with it.
    m_http->options().connectTimeoutMs = 15'000;
    m_http->options().receiveTimeoutMs = 15'000;
    m_http->options().sendTimeoutMs = 15'000;
}

AppUpdateService &AppUpdateService::instance()
{
    // Created on first use and never deleted, so it does not depend on the order in which statics
    // are destroyed at exit. The version is passed as a function and so is read at each check.
    static AppUpdateService *service = new AppUpdateService(UpdateSourceSettings::fromAppSecrets(), &ConfigService::instance(),
                                                            [] { return GlobalState::instance().packageInfo().version; });
    return *service;
}

Json AppUpdateService::extractPlatformSpecificUpdateInfo(const Json &description)
{
    // The shared values are filled in first and serve as defaults for the platform entry below.
    Json result = Json::object();
    result["version"] = textOrNull(nonEmptyText(description, "version"));
    result["forceUpdate"] = Utils::parseForceUpdateFlag(json::at(description, "forceUpdate"));
    const auto body = nonEmptyText(description, "body");
    result["body"] = (body ? *body : appLocalizations().newVersionReleased()).toStdString();
    result["download_url"] = textOrNull(nonEmptyText(description, "download_url"));
    result["sha256"] = textOrNull(nonEmptyText(description, "sha256"));
    const Json &platforms = json::at(description, "platforms");
    if (!platforms.is_null() && platforms.is_object()) {
        const Json &mine = json::at(platforms, kPlatformKey);
        if (platforms.contains(kPlatformKey) && mine.is_object()) {
            // Only non-empty platform values replace the shared ones: with a shared version 2.0
            // and a platform version 2.1 the result is 2.1, while a blank platform body leaves the
            // shared text. forceUpdate is taken from the top level alone.
            for (const char *key : {"download_url", "body", "version", "sha256"})
                if (const auto text = nonEmptyText(mine, key))
                    result[key] = text->toStdString();
        } else if (!platforms.empty() && !platforms.contains(kPlatformKey)) {
            // No build for this platform.
            result["version"] = nullptr;
            result["download_url"] = nullptr;
        }
    }
    return result;
}

// The version decides whether there is an update at all. The null set above for a platform without
// a build ends here as none.
std::optional<Json> AppUpdateService::updateInfoOrNull(const Json &information)
{
    const Json &version = json::at(information, "version");
    if (version.is_string() && !version.get<std::string>().empty())
        return std::optional<Json>(information);
    return std::nullopt;
}

std::optional<Json> AppUpdateService::interfaceMapFor(const Json &information, const QString &runningVersion)
{
    const auto version = nonEmptyText(information, "version");
    if (!version)
        return std::nullopt;
    const QString published = stripV(*version);
    const QString running = stripV(runningVersion);
    // The published version stands first, so a positive order means it is newer. "v2.1.0" against
    // a running "2.1.0" gives 0 and no update.
    const std::optional<int> order = Utils::compareVersions(published, running);
    if (!order) {
        commonPrint().log(QStringLiteral("更新版本号无法解析: remote=") + published + QStringLiteral(" local=") + running, LogLevel::warning);
        return std::nullopt;
    }
    if (*order <= 0)
        return std::nullopt;
    const auto url = nonEmptyText(information, "download_url");
    const auto body = nonEmptyText(information, "body");
    Json map = Json::object();
    map["tag_name"] = version->toStdString();
    map["name"] = version->toStdString();
    map["version"] = version->toStdString();
    map["body"] = body ? body->toStdString() : std::string();
    map["html_url"] = url ? url->toStdString() : std::string();
    // Without a link this stays null, whereas html_url becomes empty text.
    map["download_url"] = textOrNull(url);
    map["sha256"] = textOrNull(nonEmptyText(information, "sha256"));
    map["forceUpdate"] = Utils::parseForceUpdateFlag(json::at(information, "forceUpdate"));
    return map;
}

bool AppUpdateService::isAllowedUpdateLink(const QString &link, const QString &source)
{
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    // An address can be valid and still name no host, as a file path does; such a link is refused
    // whatever its scheme.
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    // An empty source or a plain DNS name has no scheme, so descriptions from there can carry
    // https links only. An http link is also refused when its description came over https.
    return scheme == QLatin1String("http") && QUrl(source.trimmed()).scheme().toLower() == QLatin1String("http");
}

Json AppUpdateService::withAllowedUpdateLink(Json information, const QString &source)
{
    const auto link = nonEmptyText(information, "download_url");
    if (link && !isAllowedUpdateLink(*link, source)) {
        const QString scheme = QUrl(*link).scheme();
        // Logs the scheme alone, cut to 32 characters, so remote text of any length cannot fill
        // the log.
        commonPrint().log(QStringLiteral("update link refused (scheme \"") + scheme.left(32) + QStringLiteral("\")"), LogLevel::warning);
        // Only the link goes. The version stays, so the update is still offered, and the download
        // step receives an empty address.
        information["download_url"] = nullptr;
    }
    return information;
}

// Gives a description, or none with requestFailed telling a failed web request from an answer that
// held nothing usable. The source comes by value because the coroutine may outlive the caller's
// string.
QCoro::Task<AppUpdateService::Fetched> AppUpdateService::fetchUpdateJsonFromUrl(QString source)
{
    Fetched out;
    if (source.isEmpty())
        co_return out;
    if (!isWebAddress(source)) {
        // requestFailed stays false on this path, so a lookup that yields nothing lets
        // checkAppUpdate go on to its next source.
        const QList<DohResolver> resolvers{{m_settings.aliDnsBase, QStringLiteral("/resolve"), true},
                                           {m_settings.cloudflareBase, QStringLiteral("/dns-query"), true}};
        auto race = doh::raceTxt(source, resolvers, DohQueryLimits{15'000, 15'000, 15'000}, &decodeDescription);
        out.description = co_await std::move(race);
        co_return out;
    }
    try {
        RequestOptions options = RequestOptions::get(source);
        options.setHeader("accept", "application/json");
        // Keeps the body as text for decodeDescription, which takes more than bare JSON; an answer
        // that arrives as an object is used directly.
        options.responseType = ResponseType::plain;
        auto send = m_http->send(options);
        const HttpResponse response = co_await std::move(send);
        if (response.data.is_string())
            out.description = decodeDescription(QString::fromStdString(response.data.get<std::string>()));
        else if (response.data.is_object())
            out.description = response.data;
    } catch (const std::exception &e) {
        commonPrint().log(QStringLiteral("update source failed: ") + exceptionText(e), LogLevel::info);
        out.requestFailed = true;
    }
    co_return out;
}

QCoro::Task<std::optional<Json>> AppUpdateService::checkAppUpdate()
{
    try {
        // A failed fetch is ignored: without a configuration there is neither an address nor an
        // embedded description, and the check goes on to the fallback source.
        if (m_config && !m_config->currentConfig()) {
            try {
                auto fetch = m_config->fetchConfig();
                co_await std::move(fetch);
            } catch (...) {
            }
        }
        const auto config = m_config ? m_config->currentConfig() : nullptr;
        std::optional<Json> embedded;
        QString source;
        if (config) {
            // An empty object counts as no embedded description, so it does not block the fallback
            // source.
            if (config->appUpdate && config->appUpdate->is_object() && !config->appUpdate->empty())
                embedded = *config->appUpdate;
            source = config->updateUrl.trimmed();
        }
        if (!source.isEmpty()) {
            auto fetch = fetchUpdateJsonFromUrl(source);
            const Fetched fetched = co_await std::move(fetch);
            // The first source that yields a description settles the check, even when that
            // description holds no build for this platform.
            if (fetched.description)
                co_return updateInfoOrNull(withAllowedUpdateLink(extractPlatformSpecificUpdateInfo(*fetched.description), source));
            // A failed web request ends the check, without trying the embedded description or the
            // fallback. Only a source that answered with nothing usable leads on to them.
            if (fetched.requestFailed)
                co_return std::nullopt;
        }
        // The empty source stands for the remote configuration and limits the link to https.
        if (embedded)
            co_return updateInfoOrNull(withAllowedUpdateLink(extractPlatformSpecificUpdateInfo(*embedded), QString()));
        auto fallback = fetchUpdateJsonFromUrl(m_settings.fallbackSource);
        const Fetched fetched = co_await std::move(fallback);
        if (!fetched.description)
            co_return std::nullopt;
        co_return updateInfoOrNull(withAllowedUpdateLink(extractPlatformSpecificUpdateInfo(*fetched.description), m_settings.fallbackSource));
    } catch (const std::exception &e) {
        commonPrint().log(QStringLiteral("checkAppUpdate failed: ") + exceptionText(e), LogLevel::info);
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<Json>> AppUpdateService::checkForUpdate()
{
    try {
        auto check = checkAppUpdate();
        const std::optional<Json> information = co_await std::move(check);
        if (!information)
            co_return std::nullopt;
        co_return interfaceMapFor(*information, m_runningVersion ? m_runningVersion() : QString());
    } catch (...) {
    }
    co_return std::nullopt;
}

// ---------------------------------------------------------------------------

QCoro::Task<> UpdateFlow::checkUpdateResultHandle(std::optional<Json> map, bool isUser)
{
    // An absent map covers both no newer build and a failed check. Only a check the user asked for
    // is answered with a message; an automatic one ends silently.
    const auto &l10n = appLocalizations();
    if (!map) {
        if (isUser)
            m_ui->showMessage(l10n.checkUpdate(), l10n.checkUpdateError());
        co_return;
    }
    try {
        // Absent and null fields become empty text, so the dialog and the download step need no
        // null handling.
        const auto version = nonEmptyText(*map, "version").value_or(QString());
        const auto body = nonEmptyText(*map, "body").value_or(QString());
        const auto url = nonEmptyText(*map, "download_url").value_or(QString());
        const auto sha256 = nonEmptyText(*map, "sha256").value_or(QString());
        const bool force = Utils::parseForceUpdateFlag(json::at(*map, "forceUpdate"));
        // Has to come before the dialog, since after a silent launch the main window is not
        // showing yet.
        if (m_hooks.silentLaunch && m_hooks.silentLaunch())
            m_ui->showMainWindow();
        auto dialog = m_ui->showAppUpdateDiscoverDialog(body, force, version);
        // The dialog can stay open for long. The guard ties the resumption to the life of this
        // flow, whose m_ui is used again right after.
        const bool update = co_await guarded(m_life.watch(), std::move(dialog));
        if (update) {
            auto download = m_ui->handleAppUpdateDownload(url, force, version, sha256);
            co_await guarded(m_life.watch(), std::move(download));
        }
    } catch (const std::exception &e) {
        if (isUser)
            m_ui->showMessage(l10n.checkUpdate(), l10n.checkUpdateProcessFailed(exceptionText(e)));
    }
}

QCoro::Task<> UpdateFlow::scheduleAutoCheckUpdateAfterUiReady()
{
    co_await guarded(m_life.watch(), sleepFor(kAutoCheckDelayMs));
    // Also tests that the hook is set, which is why the second call further down can do without
    // that test.
    if (!m_hooks.autoCheckUpdate || !m_hooks.autoCheckUpdate())
        co_return;
    if (m_hooks.ensureOssConfigLoaded) {
        try {
            co_await guarded(m_life.watch(), m_hooks.ensureOssConfigLoaded());
        } catch (...) {
        }
    }
    // Asked a second time because the setting may have been switched off while the configuration
    // was loading.
    if (!m_hooks.autoCheckUpdate())
        co_return;
    std::optional<Json> map;
    // Without this hook the map stays empty, and the handler then returns without showing
    // anything, as this is not a check by the user.
    if (m_hooks.checkForUpdate)
        map = co_await guarded(m_life.watch(), m_hooks.checkForUpdate());
    co_await checkUpdateResultHandle(std::move(map), false);
}
