/*
 * Reads an address and a country text from four differently keyed JSON answers through one shared
 * helper, which throws FormatError when either text can't be had.
 */
#include "models/ip_info.h"

namespace {

IpInfo readPair(const Json &json, const char *ipKey, const char *countryKey)
{
    auto text = [&](const char *key) {
        if (!json.is_object())
            throw FormatError("invalid json");
        const auto it = json.find(key);
        if (it == json.end() || !it->is_string())
            throw FormatError("invalid json");
        return QString::fromStdString(it->get<std::string>());
    };
    // Only the kind is checked, so an empty text passes. Both keys fail with the same message.
    const QString ip = text(ipKey);
    return {ip, text(countryKey)};
}

} // namespace

IpInfo IpInfo::fromIpCountryJson(const Json &json) { return readPair(json, "ip", "country"); }
IpInfo IpInfo::fromIpCountryCodeJson(const Json &json) { return readPair(json, "ip", "country_code"); }
IpInfo IpInfo::fromQueryCountryCodeJson(const Json &json) { return readPair(json, "query", "countryCode"); }
IpInfo IpInfo::fromIpCcJson(const Json &json) { return readPair(json, "ip", "cc"); }
