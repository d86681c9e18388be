/*
 * Converts the core's call envelopes between C++ records and JSON. Method names go both ways
 * through one table, and malformed input ends in CoreMessageFormatError. Reading a call and
 * reading a response each have one template behind a copying and a moving overload, so large
 * arguments or results can change hands without a copy. The last two functions sort failed calls
 * by how loudly they deserve to be logged.
 */
#include "core/core_method.h"

#include <array>
#include <type_traits>
#include <utility>

namespace {

// Indexed by the enum's numeric value, so the order must match CoreMethod exactly: forceGc is 3
// and kNames[3] is "forceGc". A method inserted in only one of the two lists shifts every later
// name, and too few names leave null pointers at the end.
constexpr std::array<const char *, 36> kNames{
    "message", "initClash", "getIsInit", "forceGc", "shutdown", "validateConfig", "validateConfigBytes", "updateConfig",
    "getConfig", "getConfigBytes", "getProxies", "changeProxy", "getTraffic", "getTotalTraffic", "resetTraffic",
    "asyncTestDelay", "getConnections", "closeConnections", "resetConnections", "closeConnection", "getExternalProviders",
    "getExternalProvider", "updateGeoData", "updateExternalProvider", "sideLoadExternalProvider", "startLog", "stopLog",
    "startListener", "stopListener", "getCountryCode", "getMemory", "crash", "setupConfig", "clearEffect", "deleteFile",
    "updateDns"};

std::optional<QString> optionalText(const Json &json, const char *key)
{
    const auto it = json.find(key);
    // An explicit null counts as absent; any other non-text value, such as the number 7, throws.
    if (it == json.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        throw CoreMessageFormatError(QStringLiteral("\"%1\" is not a text").arg(QLatin1String(key)));
    return QString::fromStdString(it->get<std::string>());
}

QString requiredText(const Json &json, const char *key)
{
    // A value that is not an object is reported as a missing key. An empty text counts as present.
    auto text = json.is_object() ? optionalText(json, key) : std::nullopt;
    if (!text)
        throw CoreMessageFormatError(QStringLiteral("\"%1\" is missing").arg(QLatin1String(key)));
    return *text;
}

} // namespace

QString coreMethodName(CoreMethod method) { return QString::fromLatin1(kNames[size_t(method)]); }

QString coreMethodText(CoreMethod method) { return QStringLiteral("CoreMethod.") + coreMethodName(method); }

std::optional<CoreMethod> coreMethodFromName(const QString &name)
{
    // The match is exact and case-sensitive: "crash" is found, "Crash" gives none.
    for (size_t i = 0; i < kNames.size(); ++i)
        if (name == QLatin1String(kNames[i]))
            return CoreMethod(i);
    return std::nullopt;
}

Json CoreMethodError::toJson() const
{
    return Json{{"code", code.toStdString()}, {"message", message.toStdString()}, {"details", details}};
}

CoreMethodError CoreMethodError::fromJson(const Json &json)
{
    CoreMethodError error;
    error.code = requiredText(json, "code");
    error.message = requiredText(json, "message");
    // Checked first because json is const, and indexing a const value cannot add an absent key.
    if (json.contains("details"))
        error.details = json["details"];
    return error;
}

Json CoreMethodCall::toJson() const &
{
    // The temporary copy is an rvalue, so this picks the moving overload below and does not call
    // itself.
    return CoreMethodCall(*this).toJson();
}

Json CoreMethodCall::toJson() &&
{
    Json out = Json::object();
    if (id)
        out["id"] = id->toStdString();
    out["method"] = coreMethodName(method).toStdString();
    out["arguments"] = std::move(arguments);
    return out;
}

namespace {

// json[key], copied from an lvalue and moved out of an rvalue.
template <typename J>
Json member(J &&json, const char *key)
{
    // J is a reference type only when an lvalue was passed. The key must exist, so both callers
    // test contains first.
    if constexpr (std::is_lvalue_reference_v<J>)
        return json[key];
    else
        return std::move(json[key]);
}

// Reads a call; the arguments are copied or moved as json is passed.
template <typename J>
CoreMethodCall readCall(J &&json)
{
    if (!json.is_object())
        throw CoreMessageFormatError(QStringLiteral("Core call is not an object"));
    CoreMethodCall call;
    call.id = optionalText(json, "id");
    const QString name = requiredText(json, "method");
    const auto method = coreMethodFromName(name);
    if (!method)
        throw CoreMessageFormatError(QStringLiteral("Unknown core method: ") + name);
    call.method = *method;
    // Forwarded only after id and method have been read, since this may empty the member. Without
    // the key, arguments stay null.
    if (json.contains("arguments"))
        call.arguments = member(std::forward<J>(json), "arguments");
    return call;
}

template <typename J>
CoreMethodResponse readResponse(J &&json)
{
    if (!json.is_object())
        throw CoreMessageFormatError(QStringLiteral("Core response is not an object"));
    CoreMethodResponse response;
    response.id = optionalText(json, "id");
    // An error object lacking a text code or message throws, so the whole response is rejected;
    // {"error": null} merely leaves error unset.
    if (const auto it = json.find("error"); it != json.end() && it->is_object())
        response.error = CoreMethodError::fromJson(*it);
    if (json.contains("result"))
        response.result = member(std::forward<J>(json), "result");
    return response;
}

} // namespace

CoreMethodCall CoreMethodCall::fromJson(const Json &json) { return readCall(json); }
CoreMethodCall CoreMethodCall::fromJson(Json &&json) { return readCall(std::move(json)); }

Json CoreMethodResponse::toJson() const
{
    Json out = Json::object();
    if (id)
        out["id"] = id->toStdString();
    // Written even when null, unlike id and error, which are left out when unset.
    out["result"] = result;
    if (error)
        out["error"] = error->toJson();
    return out;
}

CoreMethodResponse CoreMethodResponse::fromJson(const Json &json) { return readResponse(json); }
CoreMethodResponse CoreMethodResponse::fromJson(Json &&json) { return readResponse(std::move(json)); }

bool isCoreUnavailable(const CoreMethodException &error)
{
    return error.code() == CoreErrorCode::transportDisconnected || error.code() == CoreErrorCode::transportError;
}

LogLevel coreFailureLogLevel(std::exception_ptr error)
{
    try {
        // Rethrowing a null pointer is undefined, so a null error skips the throw and ends as
        // warning.
        if (error)
            std::rethrow_exception(error);
    } catch (const TimeoutException &) {
        return LogLevel::debug;
    } catch (const CoreMethodException &e) {
        return isCoreUnavailable(e) ? LogLevel::debug : LogLevel::warning;
    } catch (...) {
    }
    return LogLevel::warning;
}
