#pragma once
// The one JSON type of the program: keeps key order, keeps 64-bit integers
// exact and tells 1 from 1.0. Serializers for the Qt types we store live here.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include "enums/enums.h"

#include <nlohmann/json.hpp>

#include <optional>

using Json = nlohmann::ordered_json;

namespace nlohmann {

template <>
struct adl_serializer<QString> {
    static void to_json(ordered_json &j, const QString &s) { j = s.toStdString(); }
    static void from_json(const ordered_json &j, QString &s) { s = QString::fromStdString(j.get<std::string>()); }
};

template <typename T>
struct adl_serializer<QList<T>> {
    static void to_json(ordered_json &j, const QList<T> &list)
    {
        j = ordered_json::array();
        for (const auto &item : list)
            j.push_back(item);
    }
    static void from_json(const ordered_json &j, QList<T> &list)
    {
        list.clear();
        for (const auto &item : j)
            list.push_back(item.template get<T>());
    }
};

template <typename T>
struct adl_serializer<QMap<QString, T>> {
    static void to_json(ordered_json &j, const QMap<QString, T> &map)
    {
        j = ordered_json::object();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            j[it.key().toStdString()] = it.value();
    }
    static void from_json(const ordered_json &j, QMap<QString, T> &map)
    {
        map.clear();
        for (auto it = j.begin(); it != j.end(); ++it)
            map.insert(QString::fromStdString(it.key()), it.value().template get<T>());
    }
};

template <typename T>
struct adl_serializer<std::optional<T>> {
    static void to_json(ordered_json &j, const std::optional<T> &value)
    {
        if (value)
            j = *value;
        else
            j = nullptr;
    }
    static void from_json(const ordered_json &j, std::optional<T> &value)
    {
        if (j.is_null())
            value.reset();
        else
            value = j.template get<T>();
    }
};

// Enumerations travel as their wire texts. Reading an unknown text throws
// std::invalid_argument; records that tolerate unknown texts read them with
// enumFromWire and their own fallback instead.
template <WireEnum E>
struct adl_serializer<E, void> {
    static void to_json(ordered_json &j, E value) { j = wireName(value).toStdString(); }
    static void from_json(const ordered_json &j, E &value)
    {
        const auto parsed = j.is_string() ? enumFromWire<E>(QString::fromStdString(j.get<std::string>())) : std::nullopt;
        if (!parsed)
            throw std::invalid_argument(std::string("unknown ") + EnumMeta<E>::typeName + " value: " + j.dump());
        value = *parsed;
    }
};

} // namespace nlohmann

namespace json {

// Parse text; returns a discarded value (is_discarded()) on malformed input, never throws.
inline Json parse(const QByteArray &bytes)
{
    return Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
}
inline Json parse(const QString &text) { return parse(text.toUtf8()); }

inline QByteArray dumpBytes(const Json &j, int indent = -1)
{
    return QByteArray::fromStdString(j.dump(indent, ' ', false, Json::error_handler_t::replace));
}
inline QString dump(const Json &j, int indent = -1) { return QString::fromUtf8(dumpBytes(j, indent)); }

inline QString key(const char *k) { return QString::fromUtf8(k); }

// Member access that tolerates a missing key or null: returns nullptr-json.
inline const Json &at(const Json &object, const char *k)
{
    static const Json null;
    if (!object.is_object())
        return null;
    auto it = object.find(k);
    return it == object.end() ? null : *it;
}

} // namespace json
