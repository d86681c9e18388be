#pragma once
// Parsing with an error that tells where, never what: stored values and core
// messages may hold secrets, and the JSON reader's own error text quotes what
// it last read.

#include "foundation/json.h"

#include <QByteArray>
#include <QString>

#include <cstddef>

namespace json {

// "invalid JSON at line L, column C (byte B)" for a fault at byte of bytes.
QString parseErrorPosition(const QByteArray &bytes, std::size_t byte);

// Parses bytes; on malformed input gives a discarded value and sets *error to
// the fault's position (see parseErrorPosition), otherwise clears it.
Json parseReporting(const QByteArray &bytes, QString *error);

} // namespace json
