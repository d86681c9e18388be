#pragma once
// The public IP lookup's result and readers, the network-detection card's
// state, and the generic operation result.

#include "models/record.h"

#include <optional>
#include <stdexcept>

// A JSON answer of an unexpected shape.
class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct IpInfo {
    QString ip;
    QString countryCode;

    static constexpr auto fields()
    {
        return std::tuple{rec::field("ip", &IpInfo::ip), rec::field("countryCode", &IpInfo::countryCode)};
    }
    DRAVIK_RECORD(IpInfo)

    // One reader per answer shape; each throws FormatError("invalid json")
    // when a key is missing or does not hold a text.
    static IpInfo fromIpCountryJson(const Json &json);       // "ip", "country"
    static IpInfo fromIpCountryCodeJson(const Json &json);   // "ip", "country_code"
    static IpInfo fromQueryCountryCodeJson(const Json &json); // "query", "countryCode"
    static IpInfo fromIpCcJson(const Json &json);            // "ip", "cc"
};

struct NetworkDetectionState {
    bool isLoading = false;
    std::optional<IpInfo> ipInfo;

    static constexpr auto fields()
    {
        using R = NetworkDetectionState;
        return std::tuple{rec::field("isLoading", &R::isLoading), rec::field("ipInfo", &R::ipInfo)};
    }
    DRAVIK_RECORD(NetworkDetectionState)
};

// The outcome of an operation giving a T: success (with or without a value) or an error message.
template <typename T>
struct Result {
    std::optional<T> data;
    ResultType type = ResultType::success;
    QString message;

    static Result success(std::optional<T> value) { return {std::move(value), ResultType::success, QString()}; }
    static Result error(QString message) { return {std::nullopt, ResultType::error, std::move(message)}; }
    bool isSuccess() const { return type == ResultType::success; }

    bool operator==(const Result &) const = default;
    QString toString() const
    {
        return QStringLiteral("Result<%1>(data: %2, type: %3, message: %4)")
            .arg(rec::typeNameOf<T>(), rec::Codec<std::optional<T>>::text(data), enumText(type), message);
    }
};
