#include "foundation/json_errors.h"

#include <algorithm>

namespace json {

QString parseErrorPosition(const QByteArray &bytes, std::size_t byte)
{
    // The reader counts the byte it stopped at from 1.
    const qsizetype end = qsizetype(std::min<std::size_t>(byte, std::size_t(bytes.size())));
    qsizetype line = 1;
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i + 1 < end; ++i) {
        if (bytes[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    return QStringLiteral("invalid JSON at line %1, column %2 (byte %3)").arg(line).arg(end - lineStart).arg(qulonglong(byte));
}

Json parseReporting(const QByteArray &bytes, QString *error)
{
    try {
        Json value = Json::parse(bytes.constData(), bytes.constData() + bytes.size());
        if (error)
            error->clear();
        return value;
    } catch (const nlohmann::json::parse_error &e) {
        if (error)
            *error = parseErrorPosition(bytes, e.byte);
        return Json(Json::value_t::discarded);
    }
}

} // namespace json
