/*
 * Keeps settings in one JSON object in memory and mirrors it to a single file. The constructor
 * loads the file through open(), and the outcome, m_open, gates every later read and write. Typed
 * getters go through find(), which answers from memory and never touches the disk. Setters go
 * through put(), which, like remove(), changes a copy, writes that copy out and only then adopts
 * it, so memory does not run ahead of the file. Larger records are stored as JSON text inside a
 * string value and decoded again by readJsonValue().
 */
#include "common/preferences.h"

#include "foundation/app_path.h"
#include "foundation/clock.h"
#include "foundation/file_privacy.h"
#include "foundation/json_errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <memory>

namespace {

// Not owned: whoever installs a store here must keep it alive until it is replaced or reset with
// nullptr.
Preferences *g_override = nullptr;

QString keyText(const char *key) { return QString::fromUtf8(key); }

} // namespace

Preferences::Preferences(QString supportDir) : m_dir(std::move(supportDir))
{
    m_open = open();
    if (!m_open) {
        m_data = Json::object();
        commonPrint().log(QStringLiteral("preferences store unavailable: ") + filePath(), LogLevel::warning);
    }
}

Preferences &Preferences::instance()
{
    if (g_override)
        return *g_override;
    // Built on the first call that finds no override, so a store installed earlier keeps the
    // default file from being opened at all. Once built it lasts for the process: resetting the
    // override returns this same object with its in-memory data, without reading the file again.
    static Preferences store(defaultSupportDirectory());
    return store;
}

void Preferences::setInstance(Preferences *preferences) { g_override = preferences; }

QString Preferences::defaultSupportDirectory() { return AppPath().homeDirPath(); }

QString Preferences::filePath() const { return QDir(m_dir).filePath(keyText(kFileName)); }

// A missing file counts as success with an empty object; the file itself first appears with the
// first successful write.
bool Preferences::open()
{
    m_data = Json::object();
    if (m_dir.isEmpty() || !FilePrivacy::makePrivateDir(m_dir))
        return false;
    const QString path = filePath();
    QFile file(path);
    if (!file.exists())
        return true;
    // Failing to open or read says nothing about the file (a full descriptor
    // table, a passing I/O error): it is left as it is and the store sits this
    // run out rather than start empty and overwrite it.
    if (!file.open(QIODevice::ReadOnly)) {
        commonPrint().log(QStringLiteral("preferences store could not be opened: ") + file.errorString(), LogLevel::error);
        return false;
    }
    const QByteArray bytes = file.readAll();
    // readAll() returns whatever it got before an error, so this check must come before parsing.
    // Otherwise a partly read but healthy file would look damaged and be moved aside.
    if (file.error() != QFileDevice::NoError) {
        commonPrint().log(QStringLiteral("preferences store could not be read: ") + file.errorString(), LogLevel::error);
        return false;
    }
    // Closed before the damaged path renames it, since some platforms refuse to rename an open
    // file.
    file.close();
    QString problem;
    // Text such as [1] is valid JSON but has no keys, so it is treated as damaged just like text
    // that does not parse.
    Json parsed = json::parseReporting(bytes, &problem);
    if (problem.isEmpty() && !parsed.is_object())
        problem = QStringLiteral("not a JSON object");
    if (problem.isEmpty()) {
        m_data = std::move(parsed);
        return true;
    }
    return setDamagedFileAside(problem);
}

bool Preferences::setDamagedFileAside(const QString &problem)
{
    // The whole file was read and is not a store: it is damaged. It is kept
    // under another name and the store starts empty.
    const QString path = filePath();
    // The time in the name keeps earlier damaged copies apart; QFile::rename does not overwrite an
    // existing file and fails instead.
    const QString aside = QDir(m_dir).filePath(QStringLiteral("shared_preferences.damaged-%1.json").arg(Clock::instance().nowMs()));
    if (!QFile::rename(path, aside)) {
        commonPrint().log(QStringLiteral("preferences store is damaged (") + problem + QStringLiteral(") and could not be moved aside"),
                          LogLevel::error);
        // False keeps the store closed, so no later write can replace the damaged file still at
        // the original path.
        return false;
    }
    commonPrint().log(QStringLiteral("preferences store was damaged (") + problem + QStringLiteral("); moved aside as ") + aside,
                      LogLevel::error);
    return true;
}

// The pointer leads into m_data and is valid only until the next change, because put() and
// remove() replace the whole object.
const Json *Preferences::find(const QString &key) const
{
    if (!m_open)
        return nullptr;
    auto it = m_data.find(key.toStdString());
    return it == m_data.end() ? nullptr : &*it;
}

// QSaveFile writes to a temporary file that takes the real name only in commit(), so a failure at
// any step leaves the previous file as it was.
bool Preferences::writeAll(const Json &data) const
{
    QSaveFile file(filePath());
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The store holds session data: readable by its owner only, whatever the
    // umask or the mode an older release left on the file.
    FilePrivacy::restrictToOwner(file);
    const QByteArray bytes = json::dumpBytes(data);
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool Preferences::put(const QString &key, Json value)
{
    if (!m_open)
        return false;
    // The same value again (of the same JSON type: 1 and 1.0 are equal
    // numbers but read back differently) leaves the file alone: a start sets
    // several values it already holds, each a rewrite and a sync to disk.
    if (const Json *current = find(key); current && current->type() == value.type() && *current == value)
        return true;
    // On a failed write the copy is dropped and memory still matches the file.
    Json next = m_data;
    next[key.toStdString()] = std::move(value);
    if (!writeAll(next))
        return false;
    m_data = std::move(next);
    return true;
}

std::optional<QString> Preferences::getString(const QString &key) const
{
    const Json *value = find(key);
    if (!value || !value->is_string())
        return std::nullopt;
    return value->get<QString>();
}

bool Preferences::setString(const QString &key, const QString &value) { return put(key, value); }

std::optional<bool> Preferences::getBool(const QString &key) const
{
    const Json *value = find(key);
    if (!value || !value->is_boolean())
        return std::nullopt;
    return value->get<bool>();
}

bool Preferences::setBool(const QString &key, bool value) { return put(key, value); }

std::optional<qint64> Preferences::getInt(const QString &key) const
{
    const Json *value = find(key);
    // The type is strict: a stored 1.0 or "1" gives none, just as an absent key does.
    if (!value || !value->is_number_integer())
        return std::nullopt;
    return value->get<qint64>();
}

bool Preferences::setInt(const QString &key, qint64 value) { return put(key, value); }

bool Preferences::remove(const QString &key)
{
    if (!m_open)
        return false;
    // An absent key is already the wanted result, so it succeeds without a write.
    if (!m_data.contains(key.toStdString()))
        return true;
    Json next = m_data;
    next.erase(key.toStdString());
    if (!writeAll(next))
        return false;
    m_data = std::move(next);
    return true;
}

// Asks about presence, not type: a key holding JSON null is contained, though every typed getter
// gives none for it.
bool Preferences::contains(const QString &key) const { return find(key) != nullptr; }

QStringList Preferences::keys() const
{
    QStringList result;
    if (!m_open)
        return result;
    for (auto it = m_data.begin(); it != m_data.end(); ++it)
        result.append(QString::fromStdString(it.key()));
    return result;
}

void Preferences::clearPreferences()
{
    if (!m_open)
        return;
    // If the write fails, the keys stay in memory too.
    if (writeAll(Json::object()))
        m_data = Json::object();
}

// The value is decoded twice: the store holds a string, and that string is itself JSON. With
// requireObject, a stored "[1]" parses but is still refused. The refused value stays under its key
// until something overwrites or removes it.
std::optional<Json> Preferences::readJsonValue(const char *key, const char *logPrefix, bool requireObject, bool keepDamaged)
{
    const std::optional<QString> text = getString(keyText(key));
    if (!text)
        return std::nullopt;
    // The error names the position only: the stored text may hold secrets.
    QString error;
    Json value = json::parseReporting(text->toUtf8(), &error);
    if (error.isEmpty() && requireObject && !value.is_object())
        error = QStringLiteral("stored value is not a JSON object");
    if (error.isEmpty())
        return value;
    commonPrint().log(QString::fromUtf8(logPrefix) + error, LogLevel::warning);
    if (keepDamaged)
        keepDamagedCopy(keyText(key), *text);
    return std::nullopt;
}

std::optional<Json> Preferences::getConfigMap() { return readJsonValue(kConfigKey, "getConfigMap error ", true, true); }

bool Preferences::saveConfig(const Json &config) { return setString(keyText(kConfigKey), json::dump(config)); }

std::optional<Json> Preferences::getClashConfigMap() { return readJsonValue(kClashConfigKey, "getClashConfigMap error ", true); }

void Preferences::clearClashConfig()
{
    // The m_open test avoids a second warning for a store whose failure the constructor has
    // already logged.
    if (m_open && !remove(keyText(kClashConfigKey)))
        commonPrint().log(QStringLiteral("clearClashConfig error could not write ") + filePath(), LogLevel::warning);
}

// A version stored as anything but an integer also reads as 0.
int Preferences::getVersion() const { return int(getInt(keyText(kVersionKey)).value_or(0)); }

void Preferences::setVersion() { setInt(keyText(kVersionKey), kCurrentVersion); }

void Preferences::saveSystemDnsRecord(const Json &record) { setString(keyText(kSystemDnsRecordKey), json::dump(record)); }

void Preferences::clearSystemDnsRecord() { remove(keyText(kSystemDnsRecordKey)); }

QString Preferences::keepDamagedCopy(const QString &key, const QString &text) const
{
    const QString path = QDir(m_dir).filePath(
        QStringLiteral("%1.damaged-%2.txt").arg(key).arg(Clock::instance().nowMs()));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    FilePrivacy::restrictToOwner(file);
    file.write(text.toUtf8());
    // QSaveFile remembers a failed write and then refuses to commit, so this one check covers the
    // write above as well.
    if (!file.commit())
        return {};
    commonPrint().log(QStringLiteral("kept a copy of the damaged ") + key + QStringLiteral(" value at ") + path, LogLevel::warning);
    return path;
}
