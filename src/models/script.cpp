/*
 * Keeps the text of override scripts on disk, apart from the records that describe them. Each path
 * is derived from the script's id, so changing the label never moves a file, while a changed id
 * would lose touch with it. Saving returns an updated record instead of altering the one passed
 * in, and the caller has to store that copy.
 */
#include "models/script.h"
#include "foundation/file_privacy.h"

#include "foundation/app_path.h"
#include "foundation/errors.h"
#include "foundation/identifiers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

Script Script::create(const QString &label) { return {snowflake().id(), label, DateTime::now()}; }

QString ScriptExt::path(const Script &script) { return appPath().getScriptPath(QString::number(script.id)); }

std::optional<QString> ScriptExt::content(const Script &script)
{
    QFile file(path(script));
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        throw MessageException(QStringLiteral("Cannot read %1: %2").arg(file.fileName(), file.errorString()));
    return QString::fromUtf8(file.readAll());
}

Script ScriptExt::save(const Script &script, const QString &text)
{
    const QString filePath = path(script);
    const QString dir = QFileInfo(filePath).absolutePath();
    if (!QFileInfo(dir).isDir() && !QDir().mkpath(dir))
        throw MessageException(QStringLiteral("Cannot create directory %1").arg(dir));
    QSaveFile file(filePath);
    // The short-circuit order matters: the access restriction is applied before any text is
    // written, and a failure at any step skips the commit, so QSaveFile leaves the previous file
    // as it was.
    if (!file.open(QIODevice::WriteOnly) || !FilePrivacy::restrictToOwner(file) || file.write(text.toUtf8()) < 0 ||
        !file.commit())
        throw MessageException(QStringLiteral("Cannot write %1: %2").arg(filePath, file.errorString()));
    Script saved = script;
    saved.lastUpdateTime = DateTime::now();
    return saved;
}

std::optional<Script> ScriptsExt::get(const QList<Script> &scripts, qint64 id)
{
    for (const Script &s : scripts)
        if (s.id == id)
            return s;
    return std::nullopt;
}
