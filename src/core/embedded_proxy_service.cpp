/*
 * Runs a proxy for the app's own requests inside the core by loading a minimal configuration built
 * from a list of proxies. Enabling filters the list, loads it unless the same list is already
 * applied, measures delays, selects the fastest proxy in the GLOBAL group and only then sets
 * m_enabled, which makes findProxy answer with the local port. m_appliedProxiesKey remembers which
 * list the core holds, and m_applying lets callers queue behind a load in progress. While the main
 * proxy runs, its configuration is left in place.
 */
#include "core/embedded_proxy_service.h"

#include "common/config_encryption.h"
#include "common/global_state.h"
#include "common/test_url.h"
#include "common/profile/yaml_writer.h"
#include "foundation/app_path.h"
#include "foundation/logging.h"

namespace {

// A value that is not a string reads as empty, which normalizeProxies treats like a missing one.
QString textOf(const Json &object, const char *key)
{
    const Json &value = json::at(object, key);
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

// A non-empty answer of the core is the reason the load failed.
void requireAccepted(const QString &answer)
{
    if (!answer.isEmpty())
        throw MessageException(answer);
}

void rethrowIfSet(const std::exception_ptr &error)
{
    if (error)
        std::rethrow_exception(error);
}

} // namespace

EmbeddedProxyService::EmbeddedProxyService(CoreController &core) : m_core(core)
{
    // Another configuration replaced ours: the next enabling loads it again.
    m_setupWatch = m_core.setups().listen([this](const SetupParams &) { m_appliedProxiesKey.reset(); });
}

// No environment, or an error while asking it, counts as not running, so ensureProxyRuntime then
// goes on to load its own configuration.
bool EmbeddedProxyService::isMainProxyRunning() const
{
    if (!m_environment)
        return false;
    try {
        return m_environment->mainProxy().running;
    } catch (...) {
        return false;
    }
}

QString EmbeddedProxyService::findProxy(const QUrl &uri) const
{
    const QString direct = QStringLiteral("DIRECT");
    if (uri.host() == QStringLiteral("127.0.0.1"))
        return direct;
    // The embedded proxy takes precedence over the main one once enabled.
    if (m_enabled)
        return QStringLiteral("PROXY localhost:%1").arg(kPort);
    if (!m_environment)
        return direct;
    try {
        const auto main = m_environment->mainProxy();
        // A suspended main proxy is passed over. With a running one on port 7890 the answer is
        // "PROXY localhost:7890"; an error falls through to DIRECT.
        if (main.running && !main.suspended)
            return QStringLiteral("PROXY localhost:%1").arg(main.mixedPort);
    } catch (...) {
    }
    return direct;
}

// Keeps the input order and the first entry of each name, since proxies are later measured and
// selected by name alone. From a/ss, a/vmess and b without a type, only a/ss remains.
Json EmbeddedProxyService::normalizeProxies(const Json &list)
{
    Json out = Json::array();
    if (!list.is_array())
        return out;
    QSet<QString> seen;
    for (const Json &entry : list) {
        if (!entry.is_object())
            continue;
        const QString name = textOf(entry, "name");
        const QString type = textOf(entry, "type");
        if (name.isEmpty() || type.isEmpty() || seen.contains(name))
            continue;
        seen.insert(name);
        out.push_back(entry);
    }
    return out;
}

Json EmbeddedProxyService::minimalConfig(const Json &proxies, const QStringList &names)
{
    Json nameList = Json::array();
    for (const QString &name : names)
        nameList.push_back(name.toStdString());
    Json config = Json::object();
    config["mixed-port"] = kPort;
    config["allow-lan"] = false;
    config["mode"] = "global";
    config["log-level"] = "silent";
    config["ipv6"] = true;
    config["tcp-concurrent"] = true;
    config["unified-delay"] = true;
    config["external-controller"] = "";
    config["proxies"] = proxies;
    // The group name must stay the same as in enable's changeProxy call and loadConfig's
    // selectedMap.
    config["proxy-groups"] = Json::array({Json{{"name", "GLOBAL"}, {"type", "select"}, {"proxies", nameList}}});
    config["rules"] = Json::array({"MATCH,GLOBAL"});
    return config;
}

std::optional<QString> EmbeddedProxyService::heldTestUrl() const
{
    if (!m_environment)
        return std::nullopt;
    const auto held = m_environment->heldRemoteConfig();
    return held ? held->testUrl : std::nullopt;
}

// Takes the list from the argument, then from the held configuration, and fetches only when
// neither exists.
QCoro::Task<bool> EmbeddedProxyService::enableFromRemoteConfig(std::optional<QString> testUrl, std::optional<RemoteProxyList> config)
{
    if (!config && m_environment)
        config = m_environment->heldRemoteConfig();
    if (!config && m_environment) {
        auto fetch = m_environment->fetchRemoteConfig();
        config = co_await std::move(fetch);
    }
    if (!config)
        co_return false;
    auto task = enableWithProxies(config->proxies, testUrl);
    co_return co_await std::move(task);
}

QCoro::Task<bool> EmbeddedProxyService::enableWithProxies(Json proxies, std::optional<QString> testUrl)
{
    try {
        auto task = enable(std::move(proxies), std::move(testUrl));
        const bool on = co_await std::move(task);
        co_return on;
    } catch (const std::exception &e) {
        commonPrint().log(QStringLiteral("Enable embedded proxy failed: ") + exceptionText(e), LogLevel::warning);
    }
    // Reached only after an exception; enable calls disable() itself when no proxy answers or the
    // selection is refused.
    disable();
    co_return false;
}

QCoro::Task<bool> EmbeddedProxyService::enable(Json proxies, std::optional<QString> testUrl)
{
    const Json normalized = normalizeProxies(proxies);
    QStringList names;
    for (const Json &proxy : normalized)
        names.append(textOf(proxy, "name"));
    // Leaves before the core is touched. It also guarantees loadConfig a non-empty list for
    // names.first().
    if (names.isEmpty())
        co_return false;
    auto runtime = ensureProxyRuntime(normalized, names);
    co_await std::move(runtime);
    auto selection = selectAvailableProxy(names, testUrl);
    const std::optional<QString> chosen = co_await std::move(selection);
    if (!chosen) {
        disable();
        co_return false;
    }
    auto change = m_core.changeProxy(ChangeProxyParams{QStringLiteral("GLOBAL"), *chosen});
    const QString answer = co_await std::move(change);
    if (!answer.isEmpty()) {
        commonPrint().log(QStringLiteral("Embedded proxy select failed: ") + answer, LogLevel::warning);
        disable();
        co_return false;
    }
    // Set last, so findProxy sends no request to the port before the core has accepted the
    // selection.
    m_enabled = true;
    commonPrint().log(QStringLiteral("Embedded proxy enabled: ") + *chosen, LogLevel::info);
    co_return true;
}

QCoro::Task<> EmbeddedProxyService::ensureProxyRuntime(Json proxies, QStringList names)
{
    if (isMainProxyRunning()) {
        commonPrint().log(QStringLiteral("Skip embedded proxy runtime setup while main proxy is running"), LogLevel::info);
        co_return;
    }
    // One load at a time: wait for the one in flight to end.
    while (m_applying) {
        // Copied because the loader empties m_applying before it completes the promise. The loop
        // checks again after waking, as another waiter may have started its own load first.
        const Promise<> inFlight = *m_applying;
        co_await inFlight;
    }
    // The key is the whole normalized list as text, so a changed field or a different order causes
    // a new load.
    const QString key = QString::fromStdString(proxies.dump());
    if (m_appliedProxiesKey == key) {
        auto listen = m_core.startListener();
        co_await std::move(listen);
        co_return;
    }
    const Promise<> done;
    m_applying = done;
    std::exception_ptr error;
    try {
        auto load = loadConfig(std::move(proxies), std::move(names), key);
        co_await std::move(load);
    } catch (...) {
        // Held back until m_applying is cleared and the waiters are woken; leaving here directly
        // would keep them waiting forever. They do not receive this error but go on to check the
        // key and load for themselves.
        error = std::current_exception();
    }
    // Cleared before completing, so that a resumed waiter finds no load in flight.
    m_applying.reset();
    done.complete();
    rethrowIfSet(error);
}

QCoro::Task<> EmbeddedProxyService::loadConfig(Json proxies, QStringList names, QString key)
{
    auto encode = encodeYamlTask(minimalConfig(proxies, names));
    const QString yaml = co_await std::move(encode);
    // Written before the setup call, because the parameters filled in below carry only the
    // selection and test URL, not the proxies.
    ConfigEncryption::writeEncryptedConfigFile(appPath().configFilePath(), yaml);
    SetupParams params;
    params.selectedMap.insert(QStringLiteral("GLOBAL"), names.first());
    params.testUrl = resolveTestUrl(heldTestUrl());
    // The user's last applied configuration is no longer the core's: the next
    // apply of it must not be skipped as unchanged.
    globalState().setLastConfigMd5(std::nullopt);
    globalState().setLastSetupState(nullptr);
    // The old key no longer matches the file just written. The new one is stored only after setup
    // and listener start succeed, so a failure at either makes the next call load again.
    m_appliedProxiesKey.reset();
    auto setup = m_core.setupConfigRaw(params);
    const QString answer = co_await std::move(setup);
    requireAccepted(answer);
    auto listen = m_core.startListener();
    co_await std::move(listen);
    m_appliedProxiesKey = key;
}

// Measures the proxies one after another and returns the lowest delay of the first URL that any
// proxy answers; later URLs are tried only when all fail. Delays of 120, none and 80 choose the
// third, and a tie keeps the earlier name.
QCoro::Task<std::optional<QString>> EmbeddedProxyService::selectAvailableProxy(QStringList names, std::optional<QString> testUrl)
{
    QStringList urls;
    if (testUrl && !testUrl->isEmpty())
        urls.append(*testUrl);
    urls.append(resolveTestUrl(heldTestUrl()));
    for (const QString &url : urls) {
        std::optional<QString> best;
        qint64 bestValue = 0;
        for (const QString &name : names) {
            qint64 value = -1;
            try {
                auto delayTask = m_core.getDelay(url, name);
                const std::optional<Delay> delay = co_await std::move(delayTask);
                if (delay)
                    value = delay->value.value_or(-1);
            } catch (...) {
                // An error rules out this proxy for this URL only.
                continue;
            }
            // Drops a missing delay, held as -1, and also zero, which would otherwise win as the
            // fastest.
            if (value < 1)
                continue;
            if (!best || value < bestValue) {
                best = name;
                bestValue = value;
            }
        }
        if (best)
            co_return best;
    }
    co_return std::nullopt;
}

EmbeddedProxyService &embeddedProxyService()
{
    // Created on first use and never deleted, so its destructor does not run during exit.
    static EmbeddedProxyService *service = new EmbeddedProxyService(coreController());
    return *service;
}
