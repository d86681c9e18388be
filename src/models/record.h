#pragma once
// The record machinery: every record lists its fields once (name and member)
// in a static fields() function; the JSON reader, the JSON writer and the text
// form are generated from that list.
//
// Reading rules shared by all records: a missing key or null keeps the field's
// default; a value of the wrong JSON type throws rec::TypeError; an unknown
// enumeration text throws ArgumentError naming the text and the supported
// values; numbers read into integer fields lose their fraction. Writers write
// every key in declaration order, null for an absent optional value.

#include "foundation/date_time.h"
#include "foundation/json.h"
#include "enums/enums.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <tuple>
#include <type_traits>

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
        if (const qsizetype i = indexOf(key); i >= 0) {
            m_entries[i].second = std::move(value);
            return;
        }
        m_entries.append({key, std::move(value)});
        if (!m_index.isEmpty())
            m_index.insert(key, m_entries.size() - 1);
        else if (m_entries.size() >= kIndexFrom)
            reindex();
    }
    bool remove(const QString &key)
    {
        const qsizetype i = indexOf(key);
        if (i < 0)
            return false;
        m_entries.removeAt(i);
        m_index.clear();
        if (m_entries.size() >= kIndexFrom)
            reindex();
        return true;
    }
    const V *find(const QString &key) const
    {
        const qsizetype i = indexOf(key);
        return i >= 0 ? &m_entries[i].second : nullptr;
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
    void clear()
    {
        m_entries.clear();
        m_index.clear();
    }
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
    // Small maps are searched in order; from this size on (a core's proxy
    // list holds thousands) a hash of key -> position is kept alongside, so
    // reading or writing a large map stays linear rather than quadratic.
    static constexpr qsizetype kIndexFrom = 32;

    qsizetype indexOf(const QString &key) const
    {
        if (!m_index.isEmpty())
            return m_index.value(key, -1);
        for (qsizetype i = 0; i < m_entries.size(); ++i)
            if (m_entries[i].first == key)
                return i;
        return -1;
    }
    void reindex()
    {
        m_index.clear();
        m_index.reserve(m_entries.size());
        for (qsizetype i = 0; i < m_entries.size(); ++i)
            m_index.insert(m_entries[i].first, i);
    }

    QList<Entry> m_entries;
    QHash<QString, qsizetype> m_index;
};

using StringMap = OrderedMap<QString>;

namespace rec {

// A JSON value of the wrong type where a record field expects another.
class TypeError : public std::runtime_error {
public:
    TypeError(const QString &expected, const Json &actual, QString key = {});
    const QString &expected() const { return m_expected; }
    const QString &actualType() const { return m_actual; }
    const QString &key() const { return m_key; }
    // The same error with key prefixed to its path ("a.b").
    TypeError withKey(const QString &outer) const;

private:
    TypeError(QString expected, QString actual, QString key, int);
    QString m_expected;
    QString m_actual;
    QString m_key;
};

// The JSON type name used in error texts ("string", "number", ...).
QString jsonTypeName(const Json &j);

// ---- callbacks compared by identity ----

// A callback held by records: copies share the function, and two values are
// equal only when they hold the very same function object (or both none).
template <typename Sig>
class SharedCallback {
public:
    SharedCallback() = default;
    template <typename F>
    explicit SharedCallback(F fn) : m_fn(std::make_shared<std::function<Sig>>(std::move(fn)))
    {
    }
    explicit operator bool() const { return m_fn && *m_fn; }
    template <typename... A>
    decltype(auto) operator()(A &&...args) const
    {
        return (*m_fn)(std::forward<A>(args)...);
    }
    bool operator==(const SharedCallback &other) const { return m_fn == other.m_fn; }

private:
    std::shared_ptr<std::function<Sig>> m_fn;
};

// ---- field descriptors ----

template <typename T>
struct Codec;

template <typename R, typename T, typename C>
struct Field {
    const char *name;
    T R::*member;
    // The JSON key when it differs from the field name (e.g. "mixed-port").
    const char *key = nullptr;
    using Type = T;
    using CodecType = C;
    constexpr const char *jsonKey() const { return key ? key : name; }
};

template <typename C = void, typename R, typename T>
constexpr auto field(const char *name, T R::*member)
{
    using Chosen = std::conditional_t<std::is_void_v<C>, Codec<T>, C>;
    return Field<R, T, Chosen>{name, member};
}

// A field whose JSON key differs from its name; the text form uses the name.
template <typename C = void, typename R, typename T>
constexpr auto field(const char *name, const char *key, T R::*member)
{
    using Chosen = std::conditional_t<std::is_void_v<C>, Codec<T>, C>;
    return Field<R, T, Chosen>{name, member, key};
}

template <typename R>
concept Record = requires { R::fields(); R::typeName; };

// A codec with acceptsNull is called for a missing key or null too; a codec
// with required fails the read for a missing key or null.
template <typename C>
constexpr bool acceptsNull()
{
    if constexpr (requires { C::acceptsNull; })
        return C::acceptsNull;
    else
        return false;
}
template <typename C>
constexpr bool isRequired()
{
    if constexpr (requires { C::required; })
        return C::required;
    else
        return false;
}

// ---- text helpers ----

QString doubleText(double value);

// ---- codecs for plain types ----

template <>
struct Codec<bool> {
    static bool read(const Json &j)
    {
        if (!j.is_boolean())
            throw TypeError(QStringLiteral("bool"), j);
        return j.get<bool>();
    }
    static Json write(bool v) { return v; }
    static QString text(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
};

qint64 readInteger(const Json &j);

template <typename I>
    requires(std::is_integral_v<I> && !std::is_same_v<I, bool>)
struct Codec<I> {
    static I read(const Json &j) { return static_cast<I>(readInteger(j)); }
    static Json write(I v) { return v; }
    static QString text(I v) { return QString::number(v); }
};

template <>
struct Codec<double> {
    static double read(const Json &j)
    {
        if (!j.is_number())
            throw TypeError(QStringLiteral("double"), j);
        return j.get<double>();
    }
    static Json write(double v) { return v; }
    static QString text(double v) { return doubleText(v); }
};

template <>
struct Codec<QString> {
    static QString read(const Json &j)
    {
        if (!j.is_string())
            throw TypeError(QStringLiteral("String"), j);
        const std::string &text = j.get_ref<const std::string &>();
        return QString::fromUtf8(text.data(), qsizetype(text.size()));
    }
    static Json write(const QString &v) { return v.toStdString(); }
    static QString text(const QString &v) { return v; }
};

template <WireEnum E>
struct Codec<E> {
    static E read(const Json &j)
    {
        const QString text = Codec<QString>::read(j);
        if (auto value = enumFromWire<E>(text))
            return *value;
        QStringList supported;
        for (E v : enumValues<E>())
            supported << wireName(v);
        throw ArgumentError(QStringLiteral("value"),
                            QStringLiteral("%1 is not one of the supported values: %2")
                                .arg(QString::fromLatin1(EnumMeta<E>::typeName), supported.join(QStringLiteral(", "))),
                            text);
    }
    static Json write(E v) { return wireName(v).toStdString(); }
    static QString text(E v) { return enumText(v); }
};

template <typename T>
struct Codec<std::optional<T>> {
    static constexpr bool acceptsNull = true;
    static std::optional<T> read(const Json &j)
    {
        if (j.is_null())
            return std::nullopt;
        return Codec<T>::read(j);
    }
    static Json write(const std::optional<T> &v) { return v ? Codec<T>::write(*v) : Json(nullptr); }
    static QString text(const std::optional<T> &v) { return v ? Codec<T>::text(*v) : QStringLiteral("null"); }
};

template <typename T>
struct Codec<QList<T>> {
    static QList<T> read(const Json &j)
    {
        if (!j.is_array())
            throw TypeError(QStringLiteral("List"), j);
        QList<T> out;
        out.reserve(qsizetype(j.size()));
        for (const auto &item : j)
            out.append(Codec<T>::read(item));
        return out;
    }
    static Json write(const QList<T> &v)
    {
        Json out = Json::array();
        for (const auto &item : v)
            out.push_back(Codec<T>::write(item));
        return out;
    }
    static QString text(const QList<T> &v)
    {
        QStringList parts;
        for (const auto &item : v)
            parts << Codec<T>::text(item);
        return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
};

template <typename T>
struct Codec<QMap<QString, T>> {
    static QMap<QString, T> read(const Json &j)
    {
        if (!j.is_object())
            throw TypeError(QStringLiteral("Map"), j);
        QMap<QString, T> out;
        for (auto it = j.begin(); it != j.end(); ++it)
            out.insert(QString::fromStdString(it.key()), Codec<T>::read(it.value()));
        return out;
    }
    static Json write(const QMap<QString, T> &v)
    {
        Json out = Json::object();
        for (auto it = v.cbegin(); it != v.cend(); ++it)
            out[it.key().toStdString()] = Codec<T>::write(it.value());
        return out;
    }
    static QString text(const QMap<QString, T> &v)
    {
        QStringList parts;
        for (auto it = v.cbegin(); it != v.cend(); ++it)
            parts << it.key() + QStringLiteral(": ") + Codec<T>::text(it.value());
        return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
};

// A set of texts travels as a JSON list (written sorted, so the text is stable).
template <>
struct Codec<QSet<QString>> {
    static QSet<QString> read(const Json &j)
    {
        const QList<QString> list = Codec<QList<QString>>::read(j);
        return QSet<QString>(list.begin(), list.end());
    }
    static QStringList sorted(const QSet<QString> &v)
    {
        QStringList list(v.begin(), v.end());
        list.sort();
        return list;
    }
    static Json write(const QSet<QString> &v) { return Codec<QList<QString>>::write(sorted(v)); }
    static QString text(const QSet<QString> &v)
    {
        return QLatin1Char('{') + sorted(v).join(QStringLiteral(", ")) + QLatin1Char('}');
    }
};

// A duration stored as a whole number of microseconds.
template <>
struct Codec<std::chrono::microseconds> {
    static std::chrono::microseconds read(const Json &j) { return std::chrono::microseconds(readInteger(j)); }
    static Json write(std::chrono::microseconds v) { return qint64(v.count()); }
    static QString text(std::chrono::microseconds v);
};

template <>
struct Codec<std::chrono::milliseconds> {
    static std::chrono::milliseconds read(const Json &j) { return std::chrono::milliseconds(readInteger(j)); }
    static Json write(std::chrono::milliseconds v) { return qint64(v.count()); }
    static QString text(std::chrono::milliseconds v) { return Codec<std::chrono::microseconds>::text(v); }
};

template <typename Sig>
struct Codec<SharedCallback<Sig>> {
    static QString text(const SharedCallback<Sig> &v) { return v ? QStringLiteral("Closure") : QStringLiteral("null"); }
};

// A field that must be present and non-null.
template <typename T>
struct Required : Codec<T> {
    static constexpr bool required = true;
};

// A secret text: read and written as is, never shown in a text form.
struct SecretText : Codec<QString> {
    static QString text(const QString &v) { return v.isEmpty() ? QString() : QStringLiteral("***"); }
};

// ---- the generic record functions ----

template <Record R>
R read(const Json &j);
template <Record R>
Json write(const R &r);
template <Record R>
QString text(const R &r);

template <Record R>
struct Codec<R> {
    static R read(const Json &j) { return R::fromJson(j); }
    static Json write(const R &v) { return v.toJson(); }
    static QString text(const R &v) { return v.toString(); }
};

// Reads every listed field of R from a JSON object; anything but an object is
// a TypeError. Keys not listed are ignored.
template <Record R>
R read(const Json &j)
{
    if (!j.is_object())
        throw TypeError(QStringLiteral("Map<String, dynamic>"), j);
    R out{};
    std::apply(
        [&](const auto &...f) {
            (
                [&](const auto &fd) {
                    using F = std::decay_t<decltype(fd)>;
                    using C = typename F::CodecType;
                    const auto it = j.find(fd.jsonKey());
                    const bool absent = it == j.end() || it->is_null();
                    try {
                        if (absent) {
                            if constexpr (isRequired<C>())
                                throw TypeError(QStringLiteral("non-null value"), Json(nullptr));
                            else if constexpr (acceptsNull<C>())
                                out.*(fd.member) = C::read(Json(nullptr));
                        } else {
                            out.*(fd.member) = C::read(*it);
                        }
                    } catch (const TypeError &e) {
                        throw e.withKey(QString::fromLatin1(fd.jsonKey()));
                    }
                }(f),
                ...);
        },
        R::fields());
    return out;
}

template <Record R>
Json write(const R &r)
{
    Json out = Json::object();
    std::apply(
        [&](const auto &...f) {
            ((out[f.jsonKey()] = std::decay_t<decltype(f)>::CodecType::write(r.*(f.member))), ...);
        },
        R::fields());
    return out;
}

template <Record R>
QString text(const R &r)
{
    QStringList parts;
    std::apply(
        [&](const auto &...f) {
            ((parts << QString::fromLatin1(f.name) + QStringLiteral(": ")
                           + std::decay_t<decltype(f)>::CodecType::text(r.*(f.member))),
             ...);
        },
        R::fields());
    return QString::fromLatin1(R::typeName) + QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

} // namespace rec

// The reader, the writer and the text form are member templates whose Self is
// always the record itself: their bodies (the whole field machinery) are then
// instantiated only in the files that call them, not in every file that
// includes a record's header. Callers write r.toString(), T::fromJson(j) and
// r.toJson() as for plain members.

// Declares the type name, equality and the text form of a record.
#define DRAVIK_RECORD(Type)                                                                                            \
    static constexpr const char *typeName = #Type;                                                                     \
    template <typename Self = Type>                                                                                    \
    QString toString() const                                                                                           \
    {                                                                                                                  \
        return rec::text<Self>(*this);                                                                                 \
    }                                                                                                                  \
    bool operator==(const Type &) const = default;

// The JSON reader made from the field list.
#define DRAVIK_RECORD_READER(Type)                                                                                     \
    template <typename Self = Type>                                                                                    \
    static Self fromJson(const Json &j)                                                                                \
    {                                                                                                                  \
        return rec::read<Self>(j);                                                                                     \
    }

// The JSON writer made from the field list.
#define DRAVIK_RECORD_WRITER(Type)                                                                                     \
    template <typename Self = Type>                                                                                    \
    Json toJson() const                                                                                                \
    {                                                                                                                  \
        return rec::write<Self>(*this);                                                                                \
    }

// As DRAVIK_RECORD, plus the JSON reader and writer made from the field list.
#define DRAVIK_JSON_RECORD(Type)                                                                                       \
    DRAVIK_RECORD(Type)                                                                                                \
    DRAVIK_RECORD_READER(Type)                                                                                         \
    DRAVIK_RECORD_WRITER(Type)

namespace rec {

// An insertion-ordered text-keyed map travels as a JSON object in its order.
template <typename V>
struct Codec<OrderedMap<V>> {
    static OrderedMap<V> read(const Json &j)
    {
        if (!j.is_object())
            throw TypeError(QStringLiteral("Map"), j);
        OrderedMap<V> out;
        for (auto it = j.begin(); it != j.end(); ++it)
            out.insert(QString::fromStdString(it.key()), Codec<V>::read(it.value()));
        return out;
    }
    static Json write(const OrderedMap<V> &v)
    {
        // The map's keys are unique already: append in order without the
        // object's own search for an existing key (linear per key).
        Json out = Json::object();
        auto &entries = static_cast<Json::object_t::Container &>(out.get_ref<Json::object_t &>());
        entries.reserve(std::size_t(v.size()));
        for (const auto &[key, value] : v)
            entries.emplace_back(key.toStdString(), Codec<V>::write(value));
        return out;
    }
    static QString text(const OrderedMap<V> &v)
    {
        QStringList parts;
        for (const auto &[key, value] : v)
            parts << key + QStringLiteral(": ") + Codec<V>::text(value);
        return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
};

// A JSON value kept as it is.
template <>
struct Codec<Json> {
    static constexpr bool acceptsNull = true;
    static Json read(const Json &j) { return j; }
    static Json write(const Json &v) { return v; }
    static QString text(const Json &v) { return json::dump(v); }
};

// A point in time with microseconds, as ISO-8601 text.
template <>
struct Codec<DateTime> {
    static DateTime read(const Json &j)
    {
        const QString text = Codec<QString>::read(j);
        if (auto parsed = DateTime::parse(text))
            return *parsed;
        throw std::invalid_argument(QStringLiteral("Invalid date format %1").arg(text).toStdString());
    }
    static Json write(const DateTime &v) { return v.toIso8601String().toStdString(); }
    static QString text(const DateTime &v) { return v.toString(); }
};

} // namespace rec

namespace rec {

template <typename T>
struct TypeNameOf {
    static QString get()
    {
        if constexpr (std::is_same_v<T, bool>)
            return QStringLiteral("bool");
        else if constexpr (std::is_integral_v<T>)
            return QStringLiteral("int");
        else if constexpr (std::is_floating_point_v<T>)
            return QStringLiteral("double");
        else if constexpr (std::is_same_v<T, QString>)
            return QStringLiteral("String");
        else if constexpr (Record<T>)
            return QString::fromLatin1(T::typeName);
        else if constexpr (WireEnum<T>)
            return QString::fromLatin1(EnumMeta<T>::typeName);
        else
            return QStringLiteral("Object");
    }
};
template <typename T>
struct TypeNameOf<std::optional<T>> {
    static QString get() { return TypeNameOf<T>::get() + QLatin1Char('?'); }
};
template <typename T>
struct TypeNameOf<QList<T>> {
    static QString get() { return QStringLiteral("List<") + TypeNameOf<T>::get() + QLatin1Char('>'); }
};
template <typename T>
struct TypeNameOf<QMap<QString, T>> {
    static QString get() { return QStringLiteral("Map<String, ") + TypeNameOf<T>::get() + QLatin1Char('>'); }
};
template <typename T>
struct TypeNameOf<OrderedMap<T>> {
    static QString get() { return QStringLiteral("Map<String, ") + TypeNameOf<T>::get() + QLatin1Char('>'); }
};

// The type's name as text forms show it: "bool", "int", "String", "List<int>", a record's name.
template <typename T>
QString typeNameOf()
{
    return TypeNameOf<T>::get();
}

} // namespace rec
