/*
 * Composes the text of each exception kind while it is constructed, and turns a caught exception
 * back into text. The constructors hand their text to setText, and exceptionText returns it
 * unchanged for these kinds.
 */
#include "foundation/errors.h"

AppException::AppException(QString text) { setText(std::move(text)); }

// Keeps the UTF-8 bytes beside the text because what() returns a pointer into them, which holds
// until the next setText or the end of the object.
void AppException::setText(QString text)
{
    m_text = std::move(text);
    m_utf8 = m_text.toUtf8();
}

CoreMethodException::CoreMethodException(QString code, QString message, Json details)
    : m_code(std::move(code)), m_message(std::move(message)), m_details(std::move(details))
{
    // Reads the members, since the parameters have been moved from. One arg call fills both places
    // in a single pass, so a "%2" inside the code stays as it is.
    setText(QStringLiteral("CoreMethodException(%1): %2").arg(m_code, m_message));
}

TimeoutException::TimeoutException(QString message, qint64 limitMs) : m_limitMs(limitMs)
{
    setText(message.isEmpty() ? QStringLiteral("TimeoutException after %1 ms").arg(limitMs)
                              : QStringLiteral("TimeoutException: %1").arg(message));
}

QString HttpError::kindWireName(Kind kind)
{
    switch (kind) {
    case Kind::badResponse: return QStringLiteral("badResponse");
    case Kind::connectionTimeout: return QStringLiteral("connectionTimeout");
    case Kind::sendTimeout: return QStringLiteral("sendTimeout");
    case Kind::receiveTimeout: return QStringLiteral("receiveTimeout");
    case Kind::connectionError: return QStringLiteral("connectionError");
    case Kind::badCertificate: return QStringLiteral("badCertificate");
    case Kind::cancel: return QStringLiteral("cancel");
    case Kind::unknown: return QStringLiteral("unknown");
    }
    // Reached only by a value outside the enumeration.
    return QStringLiteral("unknown");
}

HttpError::HttpError(Kind kind, QString message, int statusCode, QByteArray body)
    : m_kind(kind), m_message(std::move(message)), m_status(statusCode), m_body(std::move(body))
{
    QString text = QStringLiteral("HttpError(%1").arg(kindWireName(m_kind));
    // A status of 0 means there is none. Kind badResponse with 404 and "gone" reads
    // "HttpError(badResponse, HTTP 404): gone"; the body stays out of the text.
    if (m_status > 0)
        text += QStringLiteral(", HTTP %1").arg(m_status);
    text += QLatin1Char(')');
    if (!m_message.isEmpty())
        text += QStringLiteral(": ") + m_message;
    setText(text);
}

PanelError::PanelError(QString key, QString message) : m_key(std::move(key)), m_message(std::move(message))
{
    setText(m_message.isEmpty() ? m_key : m_message);
}

QString exceptionText(const std::exception &error)
{
    if (auto app = dynamic_cast<const AppException *>(&error))
        return app->text();
    // The JSON reader's own text quotes what it last read, which may be a
    // secret: only the position is told.
    if (auto parse = dynamic_cast<const nlohmann::json::parse_error *>(&error))
        return QStringLiteral("invalid JSON at byte %1").arg(qulonglong(parse->byte));
    return QString::fromUtf8(error.what());
}

QString exceptionText(const std::exception_ptr &error)
{
    if (!error)
        return {};
    // An exception_ptr gives no direct access to its object, so it is rethrown; catching by
    // reference keeps the dynamic type that the casts in the other overload need.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return exceptionText(e);
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}
