#pragma once
// The shared machinery of value records: one field list per record gives its
// JSON keys (in declaration order), its strict JSON reading and its text form.
//
// A record declares
//     static constexpr const char *typeName = "Tun";
//     static constexpr auto fields() { return std::make_tuple(field("enable", "enable", &Tun::enable), ...); }
// and then uses record::toJson(*this), record::readFields(json, result) and
// record::text(*this). Equality is the defaulted operator==; "copy with" is a
// copy and an assignment.
//
// Reading rules (all records):
// - a missing key or a null value keeps the field's default (unless the field
//   is Required, then the read fails);
// - integers take any JSON number and lose their fraction; booleans, texts,
//   lists and objects must have their own JSON type;
// - enumerations are read by exact wire text; an unknown text fails;
// - a failure throws (JsonReadError or ArgumentError) and nothing is built.

#include "foundation/date_time.h"
#include "foundation/json.h"
#include "models/enum/enums.h"

#include <QDebug>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <cmath>
#include <concepts>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <tuple>
#include <utility>

// ---------------------------------------------------------------------------
// OrderedMap: a text-keyed map that keeps insertion order (for writing and
// iterating) and compares by content (insertion order does not matter).
// ---------------------------------------------------------------------------
template <typename V>
class OrderedMap {
public:
    using Entry = std::pair<QString, V>;
    using mapped_type = V;

    OrderedMap() = default;
    OrderedMap(std::initializer_list<Entry> entries)
    {
        for (const auto &e : entries)
            insert(e.first, e.second);
    }

    // Sets the value of key; a new key goes to the end, an existing one keeps its place.
    void insert(const QString &key, V value)
    {
        for (auto &e : m_entries)
            if (e.first == key) {
                e.second = std::move(value);
                return;
            }
        m_entries.append({key, std::move(value)});
    }
    bool remove(const QString &key)
    {
        for (qsizetype i = 0; i < m_entries.size(); ++i)
            if (m_entries[i].first == key) {
                m_entries.removeAt(i);
                return true;
            }
        return false;
    }
    const V *find(const QString &key) const
    {
        for (const auto &e : m_entries)
            if (e.first == key)
                return &e.second;
        return nullptr;
    }
    bool contains(const QString &key) const { return find(key) != nullptr; }
    V value(const QString &key, const V &fallback = V()) const
    {
        const V *v = find(key);
        return v ? *v : fallback;
    }
    QStringList keys() const
    {
        QStringList out;
        for (const auto &e : m_entries)
            out.append(e.first);
        return out;
    }
    qsizetype size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    void clear() { m_entries.clear(); }
    auto begin() const { return m_entries.cbegin(); }
    auto end() const { return m_entries.cend(); }
    const QList<Entry> &entries() const { return m_entries; }

    friend bool operator==(const OrderedMap &a, const OrderedMap &b)
    {
        if (a.size() != b.size())
            return false;
        for (const auto &e : a.m_entries) {
            const V *other = b.find(e.first);
            if (!other || !(*other == e.second))
                return false;
        }
        return true;
    }

private:
    QList<Entry> m_entries;
};

using StringMap = OrderedMap<QString>;

namespace nlohmann {
template <typename V>
struct adl_serializer<OrderedMap<V>> {
    static void to_json(ordered_json &j, const OrderedMap<V> &map)
    {
        j = ordered_json::object();
        for (const auto &e : map)
            j[e.first.toStdString()] = e.second;
    }
    static void from_json(const ordered_json &j, OrderedMap<V> &map)
    {
        map.clear();
        for (auto it = j.begin(); it != j.end(); ++it)
            map.insert(QString::fromStdString(it.key()), it.value().template get<V>());
    }
};
} // namespace nlohmann

namespace record {

// A value of the wrong JSON type, or a missing required key.
class JsonReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum FieldFlag : unsigned {
    NoFlags = 0,
    Required = 1,  // a missing or null key fails the read
    Secret = 2,    // the text form hides the value
    WriteOnly = 4, // written to JSON, never read from it
    NoJson = 8,    // not part of the JSON form at all
};

template <typename R, typename T>
struct Field {
    using Record = R;
    using Type = T;
    const char *name;
    const char *key;
    T R::*member;
    unsigned flags = NoFlags;
    // Optional custom conversions used instead of the generic ones. read is
    // called only for a present, non-null value.
    void (*read)(const Json &value, T &out) = nullptr;
    Json (*write)(const T &value) = nullptr;

    constexpr Field withReader(void (*fn)(const Json &, T &)) const
    {
        Field f = *this;
        f.read = fn;
        return f;
    }
    constexpr Field withWriter(Json (*fn)(const T &)) const
    {
        Field f = *this;
        f.write = fn;
        return f;
    }
};

template <typename R, typename T>
constexpr Field<R, T> field(const char *name, const char *key, T R::*member, unsigned flags = NoFlags)
{
    return Field<R, T>{name, key, member, flags};
}
// A field whose JSON key is its name.
template <typename R, typename T>
constexpr Field<R, T> field(const char *name, T R::*member, unsigned flags = NoFlags)
{
    return Field<R, T>{name, name, member, flags};
}

template <typename R>
concept HasFields = requires { R::fields(); R::typeName; };

template <typename R>
concept JsonRecord = requires(const R &r, const Json &j) {
    { r.toJson() } -> std::convertible_to<Json>;
    { R::fromJson(j) } -> std::convertible_to<R>;
};

template <typename T>
struct IsList : std::false_type {};
template <typename T>
struct IsList<QList<T>> : std::true_type {};
template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <typename T>
struct IsOrderedMap : std::false_type {};
template <typename T>
struct IsOrderedMap<OrderedMap<T>> : std::true_type {};
template <typename T>
struct IsQMap : std::false_type {};
template <typename K, typename V>
struct IsQMap<QMap<K, V>> : std::true_type {};

QString jsonTypeName(const Json &value);
[[noreturn]] void throwTypeError(const char *expected, const Json &value);
// ArgumentError for an unknown enumeration text, naming the supported values.
[[noreturn]] void throwUnknownEnum(const QString &text, const QStringList &supported);

// A JSON number as an integer, its fraction dropped.
qint64 readInteger(const Json &value);
double readNumber(const Json &value);

template <WireEnum E>
QStringList wireTexts()
{
    QStringList out;
    for (E e : enumValues<E>())
        out.append(wireName(e));
    return out;
}

// Strict reading of one JSON value into a field type.
template <typename T>
void readValue(const Json &value, T &out)
{
    if constexpr (std::is_same_v<T, bool>) {
        if (!value.is_boolean())
            throwTypeError("bool", value);
        out = value.get<bool>();
    } else if constexpr (std::is_integral_v<T>) {
        out = T(readInteger(value));
    } else if constexpr (std::is_floating_point_v<T>) {
        out = T(readNumber(value));
    } else if constexpr (std::is_same_v<T, QString>) {
        if (!value.is_string())
            throwTypeError("String", value);
        out = QString::fromStdString(value.get<std::string>());
    } else if constexpr (std::is_same_v<T, Json>) {
        out = value;
    } else if constexpr (std::is_same_v<T, DateTime>) {
        if (!value.is_string())
            throwTypeError("String", value);
        const QString text = QString::fromStdString(value.get<std::string>());
        auto parsed = DateTime::parse(text);
        if (!parsed)
            throw JsonReadError("Invalid date format: " + text.toStdString());
        out = *parsed;
    } else if constexpr (WireEnum<T>) {
        if (!value.is_string())
            throwTypeError("String", value);
        const QString text = QString::fromStdString(value.get<std::string>());
        auto parsed = enumFromWire<T>(text);
        if (!parsed)
            throwUnknownEnum(text, wireTexts<T>());
        out = *parsed;
    } else if constexpr (IsOptional<T>::value) {
        if (value.is_null()) {
            out.reset();
        } else {
            typename T::value_type inner{};
            readValue(value, inner);
            out = std::move(inner);
        }
    } else if constexpr (IsList<T>::value || std::is_same_v<T, QStringList>) {
        if (!value.is_array())
            throwTypeError("List", value);
        T list;
        for (const auto &item : value) {
            typename T::value_type element{};
            readValue(item, element);
            list.append(std::move(element));
        }
        out = std::move(list);
    } else if constexpr (IsOrderedMap<T>::value) {
        if (!value.is_object())
            throwTypeError("Map", value);
        T map;
        for (auto it = value.begin(); it != value.end(); ++it) {
            typename T::mapped_type element{};
            readValue(it.value(), element);
            map.insert(QString::fromStdString(it.key()), std::move(element));
        }
        out = std::move(map);
    } else if constexpr (JsonRecord<T>) {
        if (!value.is_object())
            throwTypeError("Map", value);
        out = T::fromJson(value);
    } else {
        // Such fields carry their own reader.
        throw std::logic_error("no generic JSON reader for this field type");
    }
}

template <typename T>
T readAs(const Json &value)
{
    T out{};
    readValue(value, out);
    return out;
}

// Writing of one field value.
template <typename T>
Json writeValue(const T &value)
{
    if constexpr (std::is_same_v<T, DateTime>) {
        return value.toIso8601String();
    } else if constexpr (JsonRecord<T>) {
        return value.toJson();
    } else if constexpr (IsOptional<T>::value) {
        return value ? writeValue(*value) : Json(nullptr);
    } else if constexpr (IsList<T>::value || std::is_same_v<T, QStringList>) {
        Json out = Json::array();
        for (const auto &item : value)
            out.push_back(writeValue(item));
        return out;
    } else if constexpr (IsOrderedMap<T>::value) {
        Json out = Json::object();
        for (const auto &e : value)
            out[e.first.toStdString()] = writeValue(e.second);
        return out;
    } else if constexpr (std::is_constructible_v<Json, const T &> && !IsQMap<T>::value) {
        return Json(value);
    } else {
        // Such fields carry their own writer.
        throw std::logic_error("no generic JSON writer for this field type");
    }
}

// The text form of one value: texts as they are, enumerations as
// "Type.member", absent values as null, lists as [a, b], maps as {k: v}.
QString describeNumber(double value);

template <typename T>
QString describe(const T &value);

template <typename R>
QString text(const R &record)
{
    QString out = QString::fromLatin1(R::typeName) + QLatin1Char('(');
    bool first = true;
    std::apply(
        [&](const auto &...f) {
            (
                [&] {
                    if (!first)
                        out += QStringLiteral(", ");
                    first = false;
                    out += QString::fromLatin1(f.name) + QStringLiteral(": ");
                    out += (f.flags & Secret) ? QStringLiteral("<hidden>") : describe(record.*(f.member));
                }(),
                ...);
        },
        R::fields());
    return out + QLatin1Char(')');
}

template <typename T>
QString describe(const T &value)
{
    if constexpr (std::is_same_v<T, QString>) {
        return value;
    } else if constexpr (std::is_same_v<T, bool>) {
        return value ? QStringLiteral("true") : QStringLiteral("false");
    } else if constexpr (std::is_integral_v<T>) {
        return QString::number(value);
    } else if constexpr (std::is_floating_point_v<T>) {
        return describeNumber(value);
    } else if constexpr (std::is_same_v<T, Json>) {
        return json::dump(value);
    } else if constexpr (std::is_same_v<T, DateTime>) {
        return value.toString();
    } else if constexpr (WireEnum<T>) {
        return enumText(value);
    } else if constexpr (IsOptional<T>::value) {
        return value ? describe(*value) : QStringLiteral("null");
    } else if constexpr (IsList<T>::value || std::is_same_v<T, QStringList>) {
        QStringList parts;
        for (const auto &item : value)
            parts.append(describe(item));
        return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
    } else if constexpr (IsOrderedMap<T>::value) {
        QStringList parts;
        for (const auto &e : value)
            parts.append(e.first + QStringLiteral(": ") + describe(e.second));
        return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
    } else if constexpr (IsQMap<T>::value) {
        QStringList parts;
        for (auto it = value.cbegin(); it != value.cend(); ++it)
            parts.append(describe(it.key()) + QStringLiteral(": ") + describe(it.value()));
        return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
    } else if constexpr (requires { value.toString(); }) {
        return value.toString();
    } else if constexpr (HasFields<T>) {
        return text(value);
    } else {
        static_assert(sizeof(T) == 0, "no text form for this field type");
    }
}

// Every JSON field of the record in declaration order, absent values as null.
template <typename R>
Json toJson(const R &record)
{
    Json out = Json::object();
    std::apply(
        [&](const auto &...f) {
            (
                [&] {
                    if (f.flags & NoJson)
                        return;
                    const auto &v = record.*(f.member);
                    out[f.key] = f.write ? f.write(v) : writeValue(v);
                }(),
                ...);
        },
        R::fields());
    return out;
}

// Reads every JSON field of the record into result (which holds the defaults).
template <typename R>
void readFields(const Json &object, R &result)
{
    if (!object.is_object())
        throwTypeError("Map", object);
    std::apply(
        [&](const auto &...f) {
            (
                [&] {
                    if (f.flags & (NoJson | WriteOnly))
                        return;
                    const Json &v = json::at(object, f.key);
                    if (v.is_null()) {
                        if (f.flags & Required)
                            throw JsonReadError(std::string("Missing required key \"") + f.key + "\"");
                        return;
                    }
                    try {
                        if (f.read)
                            f.read(v, result.*(f.member));
                        else
                            readValue(v, result.*(f.member));
                    } catch (const JsonReadError &e) {
                        throw JsonReadError(std::string("\"") + f.key + "\": " + e.what());
                    }
                }(),
                ...);
        },
        R::fields());
}

// A record read from JSON with every default in place.
template <typename R>
R fromJson(const Json &object)
{
    R result{};
    readFields(object, result);
    return result;
}

} // namespace record

// Records print through QDebug and gtest with their text form.
template <record::HasFields R>
inline QDebug operator<<(QDebug debug, const R &value)
{
    QDebugStateSaver saver(debug);
    debug.noquote() << record::text(value);
    return debug;
}

template <record::HasFields R>
inline std::ostream &operator<<(std::ostream &out, const R &value)
{
    return out << record::text(value).toStdString();
}
