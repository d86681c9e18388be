#pragma once
// The program's exception kinds. what() gives the text form log lines and
// error funnels use; userFacingErrorMessage (l10n) turns them into shown text.

#include "foundation/json.h"

#include <QByteArray>
#include <QString>

#include <exception>

class AppException : public std::exception {
public:
    explicit AppException(QString text = {});
    const char *what() const noexcept override { return m_utf8.constData(); }
    const QString &text() const { return m_text; }
    // The kind name, as a type name appears in text forms.
    virtual QString kindName() const { return QStringLiteral("Exception"); }

protected:
    void setText(QString text);

private:
    QString m_text;
    QByteArray m_utf8;
};

// A plain text error, e.g. a non-empty core reply.
class MessageException : public AppException {
public:
    using AppException::AppException;
    QString kindName() const override { return QStringLiteral("MessageException"); }
};

// A failed core call: code ("transport_disconnected", "no_response", ...) and message.
class CoreMethodException : public AppException {
public:
    CoreMethodException(QString code, QString message, Json details = nullptr);
    QString kindName() const override { return QStringLiteral("CoreMethodException"); }
    const QString &code() const { return m_code; }
    const QString &message() const { return m_message; }
    const Json &details() const { return m_details; }

private:
    QString m_code;
    QString m_message;
    Json m_details;
};

class TimeoutException : public AppException {
public:
    explicit TimeoutException(QString message = {}, qint64 limitMs = 0);
    QString kindName() const override { return QStringLiteral("TimeoutException"); }
    qint64 limitMs() const { return m_limitMs; }

private:
    qint64 m_limitMs;
};

class HttpError : public AppException {
public:
    enum class Kind { badResponse, connectionTimeout, sendTimeout, receiveTimeout, connectionError, badCertificate, cancel, unknown };
    HttpError(Kind kind, QString message = {}, int statusCode = 0, QByteArray body = {});
    QString kindName() const override { return QStringLiteral("HttpError"); }
    Kind kind() const { return m_kind; }
    int statusCode() const { return m_status; }
    const QByteArray &body() const { return m_body; }
    const QString &message() const { return m_message; }
    static QString kindWireName(Kind kind);

private:
    Kind m_kind;
    QString m_message;
    int m_status;
    QByteArray m_body;
};

// An error answered by the service panel: a message key and its text.
class PanelError : public AppException {
public:
    PanelError(QString key, QString message);
    QString kindName() const override { return QStringLiteral("PanelError"); }
    const QString &key() const { return m_key; }
    const QString &message() const { return m_message; }

private:
    QString m_key;
    QString m_message;
};

// Text form of any caught exception.
QString exceptionText(const std::exception_ptr &error);
QString exceptionText(const std::exception &error);
