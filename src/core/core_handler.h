#pragma once
// One typed operation per core method: which method is called, with what,
// within which limit, and what an absent answer (null, or no answer in time)
// means for the caller. Every operation ends in invokeMethod.

#include "common/background_tasks.h"
#include "core/core_method.h"
#include "models/core_messages.h"
#include "models/proxy_sort.h"
#include "models/runtime.h"
#include "native_bridge/event_stream.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class CoreHandlerInterface {
public:
    static constexpr qint64 kSetupConfigTimeoutMs = 45'000;
    static constexpr qint64 kDelayTimeoutMs = 30'000;
    static constexpr int kDelayTestTimeout = 8000;

    virtual ~CoreHandlerInterface() = default;

    // The core's answer, null when it is absent; none for the default limit.
    virtual QCoro::Task<Json> invokeMethod(CoreMethod method, Json arguments, std::optional<qint64> timeoutMs) = 0;

    QCoro::Task<bool> isInit();
    // The user's configuration; announced on setups() before it is sent.
    QCoro::Task<QString> setupConfig(SetupParams params);
    // The same call for a configuration of the application's own (the
    // fallback proxy); not announced.
    QCoro::Task<QString> setupConfigRaw(SetupParams params);
    // One item per setupConfig call, so holders of a configuration of their
    // own learn that the core's configuration was replaced.
    const EventStream<SetupParams> &setups() const { return m_setups; }
    QCoro::Task<QString> updateConfig(UpdateParams params);
    QCoro::Task<QString> validateConfigBytes(QByteArray bytes);
    QCoro::Task<QString> changeProxy(ChangeProxyParams params);
    QCoro::Task<Traffic> getTraffic(bool onlyStatisticsProxy);
    QCoro::Task<Traffic> getTotalTraffic(bool onlyStatisticsProxy);
    void resetTraffic();
    QCoro::Task<std::optional<Delay>> getDelay(QString testUrl, QString proxyName);
    QCoro::Task<QList<TrackerInfo>> getConnections();
    QCoro::Task<> closeConnections();
    QCoro::Task<> resetConnections();
    QCoro::Task<> closeConnection(QString id);
    QCoro::Task<QList<ExternalProvider>> getExternalProviders();
    QCoro::Task<std::optional<ExternalProvider>> getExternalProvider(QString name);
    QCoro::Task<QString> updateGeoData(QString name);
    void startLog();
    void stopLog();
    QCoro::Task<bool> startListener();
    QCoro::Task<bool> stopListener();
    QCoro::Task<QString> clearEffect(qint64 profileId);
    QCoro::Task<> crash();

protected:
    // The "initClash" call itself (the home preparation is the facade's).
    QCoro::Task<bool> initClash(InitParams params);
    // The answer of "getProxies" (empty when absent), checked as the proxy
    // list's reader checks it, as the input of the group list: the proxies
    // object is moved out of the answer, not copied into a map and back (the
    // core lists every proxy of the profile).
    QCoro::Task<ProxiesDataInput> getProxiesInput();
    // The raw answer of "getConfig" for a path.
    QCoro::Task<Json> getConfigAnswer(QString path);

private:
    EventStream<SetupParams> m_setups;
    QCoro::Task<Json> call(CoreMethod method, Json arguments = nullptr, std::optional<qint64> timeoutMs = std::nullopt);
    QCoro::Task<QString> invokeMessage(CoreMethod method, Json arguments, std::optional<qint64> timeoutMs = std::nullopt);
    QCoro::Task<bool> invokeBool(CoreMethod method, Json arguments = nullptr);
    QCoro::Task<Traffic> invokeTraffic(CoreMethod method, bool onlyStatisticsProxy);
    void sendWithoutWaiting(CoreMethod method);
};

// How answers are taken (plain functions, shared by the operations).
namespace core_answers {
// The answer itself when it has the expected JSON type or is null (never a
// copy: answers such as a profile's configuration are megabytes); any other
// type throws a type error.
const Json &expect(const Json &answer, Json::value_t type, CoreMethod method);
bool boolOr(const Json &answer, bool absent, CoreMethod method);
// Throws CoreMethodException "no_response" for an absent answer.
QString messageOrThrow(const Json &answer, CoreMethod method);
QList<TrackerInfo> connections(const Json &answer);
QList<ExternalProvider> providers(const Json &answer);
// The "getProxies" answer as the group list's input, with the checks of
// ProxiesData::fromJson (an object with a "proxies" object and an "all" list
// of texts); null gives an empty input.
ProxiesDataInput proxiesInput(Json answer);
} // namespace core_answers
