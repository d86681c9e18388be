/*
 * Looks up values by key in a JSON document that is read at first use and then held until reload.
 * A file that cannot be opened, or whose top level is not an object, counts as an empty document,
 * so the getters return empty values for it.
 */
#include "foundation/app_secrets.h"

#include "foundation/json.h"

#include <QFile>
#include <QMutex>

// The resource lives in a static library: register it explicitly so the
// linker cannot drop it.
static void initSecretsResource() { Q_INIT_RESOURCE(foundation); }

namespace {

Json readSecrets()
{
    // Has to come before the open, as the default path points into this resource.
    initSecretsResource();
    QFile file(AppSecrets::sourcePath());
    if (!file.open(QIODevice::ReadOnly))
        return Json::object();
    Json parsed = json::parse(file.readAll());
    return parsed.is_object() ? parsed : Json::object();
}

Json &secretsHeld()
{
    static Json document = readSecrets();
    return document;
}

const Json &secretsDocument() { return secretsHeld(); }

} // namespace

void AppSecrets::reload() { secretsHeld() = readSecrets(); }

QString AppSecrets::sourcePath()
{
    const QString override = qEnvironmentVariable("DRAVIK_SECRETS_FILE");
    return override.isEmpty() ? QStringLiteral(":/dravik/secrets.json") : override;
}

QString AppSecrets::text(const QString &key)
{
    const Json &value = json::at(secretsDocument(), key.toUtf8().constData());
    return value.is_string() ? value.get<QString>() : QString();
}

QStringList AppSecrets::list(const QString &key)
{
    const Json &value = json::at(secretsDocument(), key.toUtf8().constData());
    QStringList out;
    if (value.is_array())
        for (const Json &item : value)
            if (item.is_string())
                out.append(item.get<QString>());
    return out;
}

// Checks the text first because fromHex skips characters it does not know, which would give
// shorter, wrong bytes. 0aFF gives two bytes; 0aF gives none.
QByteArray AppSecrets::bytes(const QString &key)
{
    const QString hex = text(key);
    if (hex.size() % 2 != 0)
        return {};
    for (QChar c : hex)
        if (!c.isDigit() && !QStringLiteral("abcdefABCDEF").contains(c))
            return {};
    return QByteArray::fromHex(hex.toLatin1());
}
