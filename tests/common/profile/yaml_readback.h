#pragma once
// Reads YAML back into the program's JSON form with yaml-cpp, resolving plain
// scalars as a YAML 1.2 core-schema reader does (quoted and block scalars stay
// texts), so tests can check that written YAML means exactly what was given.

#include "foundation/json.h"

#include <yaml-cpp/yaml.h>

#include <cstdlib>
#include <regex>
#include <string>

namespace yamltest {

inline Json plainScalar(const std::string &s)
{
    static const std::regex nullRe("^(null|Null|NULL|~|)$");
    static const std::regex trueRe("^(true|True|TRUE)$");
    static const std::regex falseRe("^(false|False|FALSE)$");
    static const std::regex intRe("^[-+]?[0-9]+$");
    static const std::regex floatRe("^[-+]?(\\.[0-9]+|[0-9]+(\\.[0-9]*)?)([eE][-+]?[0-9]+)?$");
    if (std::regex_match(s, nullRe))
        return nullptr;
    if (std::regex_match(s, trueRe))
        return true;
    if (std::regex_match(s, falseRe))
        return false;
    if (std::regex_match(s, intRe)) {
        if (s[0] == '-')
            return static_cast<std::int64_t>(std::strtoll(s.c_str(), nullptr, 10));
        const unsigned long long u = std::strtoull(s.c_str(), nullptr, 10);
        if (u <= static_cast<unsigned long long>(INT64_MAX))
            return static_cast<std::int64_t>(u);
        return static_cast<std::uint64_t>(u);
    }
    if (std::regex_match(s, floatRe))
        return std::strtod(s.c_str(), nullptr);
    if (s == ".nan" || s == ".inf" || s == "-.inf")
        return std::strtod(s == ".nan" ? "nan" : (s == ".inf" ? "inf" : "-inf"), nullptr);
    return s;
}

inline Json toJson(const YAML::Node &node)
{
    switch (node.Type()) {
    case YAML::NodeType::Map: {
        Json object = Json::object();
        for (const auto &entry : node) {
            // A plain key that resolves to anything but a text changed type:
            // mark it so the comparison with the original fails.
            const bool typed = entry.first.Tag() != "!" && !plainScalar(entry.first.Scalar()).is_string();
            object[(typed ? "<typed>" : "") + entry.first.Scalar()] = toJson(entry.second);
        }
        return object;
    }
    case YAML::NodeType::Sequence: {
        Json array = Json::array();
        for (const auto &item : node)
            array.push_back(toJson(item));
        return array;
    }
    case YAML::NodeType::Scalar:
        return node.Tag() == "!" ? Json(node.Scalar()) : plainScalar(node.Scalar());
    default:
        return nullptr;
    }
}

// Parses yaml text; throws YAML::Exception on malformed input.
inline Json readBack(const std::string &text) { return toJson(YAML::Load(text)); }

} // namespace yamltest
