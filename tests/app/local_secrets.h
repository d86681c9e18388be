#pragma once
// A copy of the shipped settings file whose outside addresses all point at a
// closed local port, so a start-up under test never leaves this machine.

#include <QFile>
#include <QRegularExpression>
#include <QString>

// Writes the copy to path; false when the shipped file cannot be read.
inline bool writeLocalSecretsFile(const QString &path)
{
    QFile in(QStringLiteral(DRAVIK_SOURCE_DIR "/resources/secrets.json"));
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QString text = QString::fromUtf8(in.readAll());
    text.replace(QRegularExpression(QStringLiteral("https?://[^/\" ]+")), QStringLiteral("http://127.0.0.1:9"));
    text.replace(QRegularExpression(QStringLiteral("\"[a-z0-9.-]+\\.example\"")), QStringLiteral("\"127.0.0.1\""));
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    return out.write(text.toUtf8()) > 0;
}
