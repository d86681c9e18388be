#pragma once
// Tolerant readers shared by the service records: the text form of any JSON
// value, the integer switch reader, the lenient whole-number reader and the
// small writers the order records share.

#include "foundation/json.h"

#include <QList>
#include <QString>

#include <string>

#include <initializer_list>
#include <optional>

namespace paneljson {

// The text form of a value: a string as it is, null as "null", a whole number
// in decimal, true/false, anything else as compact JSON.
QString textForm(const Json &value);

// The text form, or none for null and absent values.
std::optional<QString> optionalText(const Json &value);

// The integer switch reader (BoolToIntConverter): true 1, false 0, a JSON
// integer as it is, a text parsed as a decimal integer (0 when it is none),
// anything else (a number with a fraction included) 0.
qint64 boolToInt(const Json &value);

// How lenientInt reads a value.
struct LenientInt {
    // A number with a fraction: rounded to the nearest whole number (halves
    // away from zero, as money in cents) instead of truncated.
    bool roundFraction = false;
    // true and false as 1 and 0 instead of none.
    bool readBooleans = false;
};

// A whole number read leniently: a JSON integer as it is, a number with a
// fraction truncated or rounded, a text holding a decimal integer (white
// space around it allowed); none for null, for other kinds, for texts that
// are no integer and for numbers that are not finite or larger in magnitude
// than 9.2e18.
std::optional<qint64> lenientInt(const Json &value, LenientInt how = {});

// A text or none for null and absent values; any other kind throws
// std::invalid_argument("<what> must be a text").
std::optional<QString> strictText(const Json &value, const std::string &what);

// The first of the keys whose member is present and not null; null when none is.
const Json &firstNonNull(const Json &object, std::initializer_list<const char *> keys);

// A list of integers as JSON, null for none.
Json intListJson(const std::optional<QList<qint64>> &list);

// Times in seconds or milliseconds: a value of 100,000,000,000 or more (in
// magnitude) is milliseconds already.
qint64 epochToMillis(qint64 value);

} // namespace paneljson
