#pragma once
// Tolerant readers shared by the service records: the text form of any JSON
// value and the integer switch reader of the panel's records.

#include "foundation/json.h"

#include <QString>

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

// Times in seconds or milliseconds: a value of 100,000,000,000 or more (in
// magnitude) is milliseconds already.
qint64 epochToMillis(qint64 value);

} // namespace paneljson
