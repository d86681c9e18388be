/*
 * Turns typed operations into calls to the core, and the JSON answers into values a caller can
 * use. An operation builds its arguments, passes them through call to the virtual invokeMethod,
 * and gives the awaited answer to the core_answers functions, which check its type before reading
 * it. An absent answer arrives as null and becomes false, an empty list, an empty optional or a
 * default Traffic, while message operations throw instead. An answer of the wrong type throws a
 * type error, except where the operation drops the answer unread.
 */
#include "core/core_handler.h"

#include "foundation/async.h"

namespace core_answers {

namespace {
// Names a JSON type for the text of a type error. The four named types are the ones expect is
// called with here; a number would be reported as "value".
QString typeName(Json::value_t type)
{
    switch (type) {
    case Json::value_t::boolean:
        return QStringLiteral("bool");
    case Json::value_t::string:
        return QStringLiteral("String");
    case Json::value_t::object:
        return QStringLiteral("Map");
    case Json::value_t::array:
        return QStringLiteral("List");
    default:
        return QStringLiteral("value");
    }
}
} // namespace

// Null passes whatever type is asked for, so callers have to deal with it themselves. The result
// refers to the argument, which must outlive it: the operations below keep the awaited answer in a
// named local for that reason.
const Json &expect(const Json &answer, Json::value_t type, CoreMethod method)
{
    if (answer.is_null() || answer.type() == type)
        return answer;
    throw rec::TypeError(typeName(type), answer, coreMethodName(method));
}

// With absent = false, null gives false and a JSON true gives true, but the text "true" throws in
// expect.
bool boolOr(const Json &answer, bool absent, CoreMethod method)
{
    const Json &value = expect(answer, Json::value_t::boolean, method);
    return value.is_null() ? absent : value.get<bool>();
}

// An empty text still counts as an answer and is returned; only null is taken as no answer.
QString messageOrThrow(const Json &answer, CoreMethod method)
{
    const Json &value = expect(answer, Json::value_t::string, method);
    if (value.is_null())
        throw CoreMethodException(CoreErrorCode::noResponse, QStringLiteral("Core did not answer ") + coreMethodName(method));
    return QString::fromStdString(value.get<std::string>());
}

QList<TrackerInfo> connections(const Json &answer)
{
    QList<TrackerInfo> out;
    const Json &value = expect(answer, Json::value_t::object, CoreMethod::getConnections);
    if (value.is_null())
        return out;
    // A "connections" value that is not a list, such as null, counts as no connections rather than
    // as an error.
    const Json &list = json::at(value, "connections");
    if (!list.is_array())
        return out;
    for (const Json &element : list)
        if (element.is_object())
            out.append(TrackerInfo::fromJson(element));
    return out;
}

QList<ExternalProvider> providers(const Json &answer)
{
    QList<ExternalProvider> out;
    // Null needs no test of its own here: iterating a null Json visits nothing, so an absent
    // answer gives an empty list.
    for (const Json &element : expect(answer, Json::value_t::array, CoreMethod::getExternalProviders))
        if (element.is_object())
            out.append(ExternalProvider::fromJson(element));
    return out;
}

// Takes the answer by value because its proxies object is moved out at the end.
ProxiesDataInput proxiesInput(Json answer)
{
    if (answer.is_null())
        return {};
    if (!answer.is_object())
        expect(answer, Json::value_t::object, CoreMethod::getProxies); // throws
    // The fields in ProxiesData's order, failing as its reader fails.
    const auto required = [&answer](const char *key) -> Json & {
        // A missing key and a key holding null fail alike, with the key attached to the error. For
        // an empty object the error names "proxies", since that field is asked for first.
        const auto it = answer.find(key);
        if (it == answer.end() || it->is_null())
            throw rec::TypeError(QStringLiteral("non-null value"), Json(nullptr)).withKey(QString::fromLatin1(key));
        return *it;
    };
    ProxiesDataInput out;
    Json &proxies = required("proxies");
    if (!proxies.is_object())
        throw rec::TypeError(QStringLiteral("Map"), proxies).withKey(QStringLiteral("proxies"));
    const Json &all = required("all");
    try {
        // The codec does not know which field it is reading, so the catch below adds the key
        // before the error goes on.
        out.all = rec::Codec<QStringList>::read(all);
    } catch (const rec::TypeError &e) {
        throw e.withKey(QStringLiteral("all"));
    }
    // Moved only after both fields have passed their checks. The reference into the answer is
    // still valid, as nothing has changed the answer since the lookup.
    out.proxies = std::move(proxies);
    return out;
}

} // namespace core_answers

using namespace core_answers;

QCoro::Task<Json> CoreHandlerInterface::call(CoreMethod method, Json arguments, std::optional<qint64> timeoutMs)
{
    auto task = invokeMethod(method, std::move(arguments), timeoutMs);
    co_return co_await std::move(task);
}

// The future result is the core's text; a null answer surfaces as CoreMethodException when the
// task is awaited, not when it is made.
QCoro::Task<QString> CoreHandlerInterface::invokeMessage(CoreMethod method, Json arguments, std::optional<qint64> timeoutMs)
{
    auto task = call(method, std::move(arguments), timeoutMs);
    const Json answer = co_await std::move(task);
    co_return messageOrThrow(answer, method);
}

// A false result can mean that the core said false or that it gave no answer; callers cannot tell
// the two apart.
QCoro::Task<bool> CoreHandlerInterface::invokeBool(CoreMethod method, Json arguments)
{
    auto task = call(method, std::move(arguments));
    const Json answer = co_await std::move(task);
    co_return boolOr(answer, false, method);
}

QCoro::Task<Traffic> CoreHandlerInterface::invokeTraffic(CoreMethod method, bool onlyStatisticsProxy)
{
    auto task = call(method, Json(onlyStatisticsProxy));
    const Json answer = co_await std::move(task);
    const Json &value = expect(answer, Json::value_t::object, method);
    co_return value.is_null() ? Traffic{} : Traffic::fromJson(value);
}

// For callers that return void: no task is handed back, and the answer goes through none of the
// type checks. The method name is passed along to label the background task.
void CoreHandlerInterface::sendWithoutWaiting(CoreMethod method)
{
    fireAndForget(call(method), coreMethodName(method));
}

QCoro::Task<bool> CoreHandlerInterface::initClash(InitParams params) { return invokeBool(CoreMethod::initClash, params.toJson()); }

QCoro::Task<bool> CoreHandlerInterface::isInit() { return invokeBool(CoreMethod::getIsInit); }

QCoro::Task<QString> CoreHandlerInterface::setupConfig(SetupParams params)
{
    // Has to come before the move on the next line, which empties params. The announcement is made
    // even if the core later refuses the configuration or does not answer.
    m_setups.add(params);
    return setupConfigRaw(std::move(params));
}

QCoro::Task<QString> CoreHandlerInterface::setupConfigRaw(SetupParams params)
{
    return invokeMessage(CoreMethod::setupConfig, params.toJson(), kSetupConfigTimeoutMs);
}

QCoro::Task<QString> CoreHandlerInterface::updateConfig(UpdateParams params)
{
    return invokeMessage(CoreMethod::updateConfig, params.toJson());
}

QCoro::Task<Json> CoreHandlerInterface::getConfigAnswer(QString path)
{
    auto task = call(CoreMethod::getConfig, Json(path.toStdString()));
    Json answer = co_await std::move(task);
    // Called only for its check; the answer itself is then moved out, so a large configuration is
    // not copied. Null passes and is returned as null.
    expect(answer, Json::value_t::object, CoreMethod::getConfig);
    co_return std::move(answer);
}

QCoro::Task<QString> CoreHandlerInterface::validateConfigBytes(QByteArray bytes)
{
    // One text of the encoded profile, not two: the Base64 form is made
    // straight into the message's string.
    std::string encoded;
    {
        const QByteArray base64 = bytes.toBase64();
        // Lets go of this copy of the raw bytes before the text is copied, and the block's end
        // frees the Base64 buffer before the call is made. Base64 turns 3 bytes into 4 characters,
        // so a 3 MB profile would otherwise keep a 4 MB duplicate.
        bytes = QByteArray();
        encoded.assign(base64.constData(), std::size_t(base64.size()));
    }
    return invokeMessage(CoreMethod::validateConfigBytes, Json(std::move(encoded)));
}

QCoro::Task<ProxiesDataInput> CoreHandlerInterface::getProxiesInput()
{
    auto task = call(CoreMethod::getProxies);
    Json answer = co_await std::move(task);
    co_return proxiesInput(std::move(answer));
}

QCoro::Task<QString> CoreHandlerInterface::changeProxy(ChangeProxyParams params)
{
    return invokeMessage(CoreMethod::changeProxy, params.toJson());
}

QCoro::Task<Traffic> CoreHandlerInterface::getTraffic(bool onlyStatisticsProxy)
{
    return invokeTraffic(CoreMethod::getTraffic, onlyStatisticsProxy);
}

QCoro::Task<Traffic> CoreHandlerInterface::getTotalTraffic(bool onlyStatisticsProxy)
{
    return invokeTraffic(CoreMethod::getTotalTraffic, onlyStatisticsProxy);
}

void CoreHandlerInterface::resetTraffic() { sendWithoutWaiting(CoreMethod::resetTraffic); }

QCoro::Task<std::optional<Delay>> CoreHandlerInterface::getDelay(QString testUrl, QString proxyName)
{
    Json arguments = Json::object();
    arguments["proxy-name"] = proxyName.toStdString();
    // This limit is sent to the core for its own test, whereas kDelayTimeoutMs below bounds the
    // wait for the answer.
    arguments["timeout"] = kDelayTestTimeout;
    arguments["test-url"] = testUrl.toStdString();
    auto task = call(CoreMethod::asyncTestDelay, std::move(arguments), kDelayTimeoutMs);
    const Json answer = co_await std::move(task);
    const Json &value = expect(answer, Json::value_t::object, CoreMethod::asyncTestDelay);
    // An empty optional means no answer came; a Delay is built only from an object.
    co_return value.is_null() ? std::nullopt : std::optional<Delay>(Delay::fromJson(value));
}

QCoro::Task<QList<TrackerInfo>> CoreHandlerInterface::getConnections()
{
    auto task = call(CoreMethod::getConnections);
    const Json answer = co_await std::move(task);
    co_return connections(answer);
}

QCoro::Task<> CoreHandlerInterface::closeConnections()
{
    auto task = call(CoreMethod::closeConnections);
    // The answer is discarded without a check, so a finished task does not prove that the core
    // closed anything: an absent answer ends it the same way.
    co_await std::move(task);
}

QCoro::Task<> CoreHandlerInterface::resetConnections()
{
    auto task = call(CoreMethod::resetConnections);
    co_await std::move(task);
}

QCoro::Task<> CoreHandlerInterface::closeConnection(QString id)
{
    auto task = call(CoreMethod::closeConnection, Json(id.toStdString()));
    co_await std::move(task);
}

QCoro::Task<QList<ExternalProvider>> CoreHandlerInterface::getExternalProviders()
{
    auto task = call(CoreMethod::getExternalProviders);
    const Json answer = co_await std::move(task);
    co_return providers(answer);
}

QCoro::Task<std::optional<ExternalProvider>> CoreHandlerInterface::getExternalProvider(QString name)
{
    auto task = call(CoreMethod::getExternalProvider, Json(name.toStdString()));
    const Json answer = co_await std::move(task);
    const Json &value = expect(answer, Json::value_t::object, CoreMethod::getExternalProvider);
    // Empty both when the core answers null for the name and when it does not answer in time.
    co_return value.is_null() ? std::nullopt : std::optional<ExternalProvider>(ExternalProvider::fromJson(value));
}

QCoro::Task<QString> CoreHandlerInterface::updateGeoData(QString name)
{
    return invokeMessage(CoreMethod::updateGeoData, Json(name.toStdString()));
}

void CoreHandlerInterface::startLog() { sendWithoutWaiting(CoreMethod::startLog); }

void CoreHandlerInterface::stopLog() { sendWithoutWaiting(CoreMethod::stopLog); }

QCoro::Task<bool> CoreHandlerInterface::startListener() { return invokeBool(CoreMethod::startListener); }

QCoro::Task<bool> CoreHandlerInterface::stopListener() { return invokeBool(CoreMethod::stopListener); }

QCoro::Task<QString> CoreHandlerInterface::clearEffect(qint64 profileId)
{
    // The id travels as a JSON number, not as text like the names and ids of the other calls.
    return invokeMessage(CoreMethod::clearEffect, Json(profileId));
}

QCoro::Task<> CoreHandlerInterface::crash()
{
    auto task = call(CoreMethod::crash);
    // As in closeConnections, null or any other answer completes the task.
    co_await std::move(task);
}
