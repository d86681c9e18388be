#pragma once
// The YAML writer for the final core configuration: block style, two spaces of
// indentation, keys in the map's own order, texts in double quotes. The output
// is stable byte for byte for the same input, and reads back (with any YAML 1.2
// reader) to the same document: control characters are escaped, multi-line
// texts keep every line break, and every key a reader would take for a
// boolean, null or number is quoted.

#include "foundation/json.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <string>

namespace Yaml {

// The YAML text of value (UTF-8), its lines joined with line feeds and
// followed by one final line feed.
std::string encodeUtf8(const Json &value);
QString encode(const Json &value);
// The same text as encodeUtf8, written from a document handed over: each value
// is freed as soon as it is written, so the document and its text are never
// held whole at once (the build's peak memory). When md5 is given, it
// receives the MD5 of the text (16 bytes), taken on a worker from each block
// of the text as it is written, so hashing runs beside the writing.
QByteArray encodeUtf8Releasing(Json &&value, QByteArray *md5 = nullptr);

// Whether a map key must be written in double quotes (exposed for tests).
bool keyNeedsQuoting(std::string_view key);

} // namespace Yaml

// Encodes a copy of value on a background worker.
QCoro::Task<QString> encodeYamlTask(Json value);
