/*
 * Pulls single values out of a JSON object by key. The typed readers share one path: field() finds
 * the value, a null pointer becomes 0, an empty text or false, and a value of another JSON kind
 * ends in wrongKind(), which throws. The record argument serves only to label the error message.
 */
#pragma once
// Strict field readers of the service records: absent or null gives the
// default, a value of another kind throws std::invalid_argument naming the key.

#include "foundation/json.h"

#include <QString>

#include <stdexcept>

namespace recordread {

// The result points into object, so it must not outlive it. A non-object also gives null, so
// without requireObject() it reads like an object with no keys.
inline const Json *field(const Json &object, const char *key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

[[noreturn]] inline void wrongKind(const char *record, const char *key, const char *expected)
{
    throw std::invalid_argument(std::string(record) + ": \"" + key + "\" is not " + expected);
}

inline void requireObject(const Json &json, const char *record)
{
    if (!json.is_object())
        throw std::invalid_argument(std::string(record) + ": not an object");
}

// A number truncated to an integer.
inline qint64 number(const Json &object, const char *key, const char *record)
{
    const Json *v = field(object, key);
    if (!v)
        return 0;
    if (v->is_number_integer())
        return v->get<qint64>();
    // The cast drops the fraction toward zero: 3.9 gives 3 and -3.9 gives -3.
    if (v->is_number_float())
        return qint64(v->get<double>());
    wrongKind(record, key, "a number");
}

inline QString text(const Json &object, const char *key, const char *record)
{
    const Json *v = field(object, key);
    if (!v)
        return {};
    if (!v->is_string())
        wrongKind(record, key, "a text");
    return QString::fromStdString(v->get<std::string>());
}

inline bool boolean(const Json &object, const char *key, const char *record)
{
    const Json *v = field(object, key);
    if (!v)
        return false;
    if (!v->is_boolean())
        wrongKind(record, key, "a boolean");
    return v->get<bool>();
}

} // namespace recordread
