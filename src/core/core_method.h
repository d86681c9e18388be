#pragma once
// The core's call vocabulary and the envelope records of one call: the
// request (or a call the core makes back), the response and its error.

#include "foundation/errors.h"
#include "foundation/json.h"
#include "enums/enums.h"

#include <QString>

#include <optional>

enum class CoreMethod {
    message, initClash, getIsInit, forceGc, shutdown, validateConfig, validateConfigBytes, updateConfig, getConfig,
    getConfigBytes, getProxies, changeProxy, getTraffic, getTotalTraffic, resetTraffic, asyncTestDelay, getConnections,
    closeConnections, resetConnections, closeConnection, getExternalProviders, getExternalProvider, updateGeoData,
    updateExternalProvider, sideLoadExternalProvider, startLog, stopLog, startListener, stopListener, getCountryCode,
    getMemory, crash, setupConfig, clearEffect, deleteFile, updateDns
};

// The wire name ("setupConfig") and the text form ("CoreMethod.setupConfig").
QString coreMethodName(CoreMethod method);
QString coreMethodText(CoreMethod method);
// None for a name outside the vocabulary.
std::optional<CoreMethod> coreMethodFromName(const QString &name);

struct CoreMethodError {
    QString code;
    QString message;
    Json details = nullptr;

    bool operator==(const CoreMethodError &) const = default;
    Json toJson() const;
    // Throws CoreMessageFormatError unless code and message are texts.
    static CoreMethodError fromJson(const Json &json);
};

struct CoreMethodCall {
    std::optional<QString> id;
    CoreMethod method = CoreMethod::message;
    Json arguments = nullptr;

    bool operator==(const CoreMethodCall &) const = default;
    Json toJson() const &;
    // The same, moving the arguments into it.
    Json toJson() &&;
    // Throws CoreMessageFormatError for a missing or unknown method name.
    static CoreMethodCall fromJson(const Json &json);
    // The same, moving the arguments out of json.
    static CoreMethodCall fromJson(Json &&json);
};

struct CoreMethodResponse {
    std::optional<QString> id;
    Json result = nullptr;
    std::optional<CoreMethodError> error;

    bool operator==(const CoreMethodResponse &) const = default;
    Json toJson() const;
    // "error" counts only when it is an object.
    static CoreMethodResponse fromJson(const Json &json);
    // The same, moving the result out of json.
    static CoreMethodResponse fromJson(Json &&json);
};

// A call envelope that cannot be read.
class CoreMessageFormatError : public AppException {
public:
    using AppException::AppException;
    QString kindName() const override { return QStringLiteral("FormatException"); }
};

// Codes of failed core calls.
namespace CoreErrorCode {
inline const QString transportDisconnected = QStringLiteral("transport_disconnected");
inline const QString transportError = QStringLiteral("transport_error");
inline const QString noResponse = QStringLiteral("no_response");
inline const QString emptyResult = QStringLiteral("empty_result");
} // namespace CoreErrorCode

// True for the failures that only mean the core is not there.
bool isCoreUnavailable(const CoreMethodException &error);

// The level at which a caller logs a failed core call: debug for time-outs and
// an absent core, warning for everything else.
LogLevel coreFailureLogLevel(std::exception_ptr error);
