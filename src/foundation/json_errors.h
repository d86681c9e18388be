#pragma once
// Parsing with an error that tells where, never what: stored values and core
// messages may hold secrets, and the JSON reader's own error text quotes what
// it last read.

#include "foundation/json.h"

#include <QByteArray>
#include <QString>

#include <cstddef>

namespace json {

// Every JSON text from outside (web answers, remote configurations, DNS
// records, panel texts, scripts' answers, stored copies of them) is read at
// most this deep: values are copied, compared and written by recursive
// walks, so a deeper text would end the process on its stack.
inline constexpr int kMaxDepth = 512;

enum class ParseStatus { ok, malformed, tooDeep };

// The one reader of outside JSON text: lists and objects nested deeper than
// kMaxDepth are refused while reading (nothing deeper is ever built). Gives a
// discarded value on malformed or too deep input, never throws. status and
// errorByte (the byte the reader stopped at, counted from 1) are set when
// given.
Json parseBounded(const char *begin, const char *end, ParseStatus *status = nullptr, std::size_t *errorByte = nullptr);
inline Json parseBounded(const QByteArray &bytes) { return parseBounded(bytes.constData(), bytes.constData() + bytes.size()); }
inline Json parseBounded(const QString &text) { return parseBounded(text.toUtf8()); }
inline Json parseBounded(const std::string &text) { return parseBounded(text.data(), text.data() + text.size()); }

// "invalid JSON at line L, column C (byte B)" for a fault at byte of bytes.
QString parseErrorPosition(const QByteArray &bytes, std::size_t byte);

// Parses bytes with the nesting limit (parseBounded); on malformed or too
// deep input gives a discarded value and sets *error to the fault's position
// (see parseErrorPosition) or the limit, otherwise clears it.
Json parseReporting(const QByteArray &bytes, QString *error);

} // namespace json
