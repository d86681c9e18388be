/*
 * Turns the stored proxy document into a list of usable entries and back, going through the secure
 * preferences. On the way in, load fetches the text, decode parses it and landingEntry checks one
 * entry at a time with the field helpers; missing ids are settled only after the whole list is
 * read. On the way out, save writes the encoded store over the old value. Both directions share
 * m_lossyText, which load sets and save consumes, so a load must come first for skipped or
 * unreadable data to be backed up.
 */
#include "common/landing_proxy_store.h"

#include "common/prefs_cipher.h"
#include "common/secure_preferences.h"
#include "foundation/json.h"
#include "foundation/json_errors.h"

#include <QDateTime>
#include <QSet>

namespace {

// absent lets the caller keep its default, while bad makes landingEntry give up the whole entry: a
// missing port reads as 1080, but a port of 70000 drops the entry.
enum class LandingField { absent, ok, bad };

// A text field: absent or null keeps the default; a text is taken; any other
// type makes the entry unusable.
LandingField landingText(const Json &entry, const char *key, QString &out)
{
    const auto it = entry.find(key);
    if (it == entry.end() || it->is_null())
        return LandingField::absent;
    if (!it->is_string())
        return LandingField::bad;
    out = QString::fromStdString(it->get<std::string>());
    return LandingField::ok;
}

// An id may also have been written as a number.
LandingField landingId(const Json &entry, QString &out)
{
    // Integers are taken as their decimal text, so 7 and "7" are the same id and count as
    // duplicates in decode.
    const auto it = entry.find("id");
    if (it != entry.end() && it->is_number_integer()) {
        out = QString::fromStdString(it->dump());
        return LandingField::ok;
    }
    LandingField field = landingText(entry, "id", out);
    // A blank id counts as missing and decode later writes a number over it; other ids keep their
    // surrounding spaces.
    if (field == LandingField::ok && out.trimmed().isEmpty())
        return LandingField::absent;
    return field;
}

LandingField landingPort(const Json &entry, int &out)
{
    const auto it = entry.find("port");
    if (it == entry.end() || it->is_null())
        return LandingField::absent;
    std::optional<int> port;
    if (it->is_number_integer()) {
        // An unsigned value is capped at 1048576 before the signed conversion, since one above the
        // qint64 range could otherwise turn negative. The cap is itself outside the port range, so
        // such values are still rejected.
        const qint64 value = it->is_number_unsigned() ? qint64(std::min<quint64>(it->get<quint64>(), 1u << 20)) : it->get<qint64>();
        if (value >= 1 && value <= 65535)
            port = int(value);
    } else if (it->is_number_float()) {
        const double value = it->get<double>();
        // The range test comes first because converting a double that does not fit into int is
        // undefined. 1080.0 passes, 1080.5 fails the whole-number comparison.
        if (value >= 1 && value <= 65535 && value == double(int(value)))
            port = int(value);
    } else if (it->is_string()) {
        port = LandingProxyCodec::parsePort(QString::fromStdString(it->get<std::string>()));
    }
    if (!port)
        return LandingField::bad;
    out = *port;
    return LandingField::ok;
}

std::optional<LandingProxyData> landingEntry(const Json &entry, bool &needsId)
{
    if (!entry.is_object())
        return std::nullopt;
    LandingProxyData data;
    const LandingField id = landingId(entry, data.id);
    if (id == LandingField::bad)
        return std::nullopt;
    needsId = id == LandingField::absent;
    const std::pair<const char *, QString *> texts[] = {
        {"label", &data.label}, {"ip", &data.ip}, {"username", &data.username}, {"password", &data.password}};
    for (const auto &[key, target] : texts)
        if (landingText(entry, key, *target) == LandingField::bad)
            return std::nullopt;
    if (landingPort(entry, data.port) == LandingField::bad)
        return std::nullopt;
    QString protocol;
    switch (landingText(entry, "protocol", protocol)) {
    case LandingField::bad:
        return std::nullopt;
    case LandingField::ok:
        protocol = protocol.trimmed().toLower();
        if (protocol.isEmpty())
            break;
        if (protocol != QLatin1String("socks5") && protocol != QLatin1String("http"))
            return std::nullopt;
        data.protocol = protocol;
        break;
    case LandingField::absent:
        break;
    }
    return data;
}

} // namespace

// The pointer leads into items, so it holds only until that list changes or the store goes away.
// An activeId that matches no entry gives null, just as no activeId does.
const LandingProxyData *LandingProxyStore::active() const
{
    if (!activeId)
        return nullptr;
    for (const LandingProxyData &item : items)
        if (item.id == *activeId)
            return &item;
    return nullptr;
}

std::optional<int> LandingProxyCodec::parsePort(const QString &text)
{
    const QString trimmed = text.trimmed();
    // With at most five characters, all ASCII digits, toInt cannot overflow, and signs or inner
    // spaces are refused. "00080" reads as 80, while "000080" is too long.
    if (trimmed.isEmpty() || trimmed.size() > 5)
        return std::nullopt;
    for (const QChar c : trimmed)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    const int value = trimmed.toInt();
    if (value < 1 || value > 65535)
        return std::nullopt;
    return value;
}

LandingStoreRead LandingProxyCodec::decode(const std::optional<QString> &text, qint64 nowMs)
{
    LandingStoreRead read;
    if (!text || text->trimmed().isEmpty())
        return read;
    const Json document = json::parseBounded(*text);
    if (!document.is_object()) {
        read.unreadable = true;
        return read;
    }
    const auto items = document.find("items");
    if (items != document.end() && !items->is_null() && !items->is_array()) {
        read.unreadable = true;
        return read;
    }
    const auto active = document.find("activeId");
    if (active != document.end()) {
        // An integer becomes text the same way as in landingId, so the two still match.
        if (active->is_string() && !active->get<std::string>().empty())
            read.store.activeId = QString::fromStdString(active->get<std::string>());
        else if (active->is_number_integer())
            read.store.activeId = QString::fromStdString(active->dump());
    }
    if (items == document.end() || items->is_null())
        return read;

    // Entries in order; those without an id (or repeating an earlier one)
    // are numbered afterwards so that a given id is never taken from them.
    QSet<QString> seen;
    // Positions in read.store.items, not in the document, because skipped entries shift the two
    // apart.
    QList<int> toNumber;
    for (const Json &entry : *items) {
        bool needsId = false;
        std::optional<LandingProxyData> data = landingEntry(entry, needsId);
        if (!data) {
            ++read.skipped;
            continue;
        }
        if (needsId || seen.contains(data->id))
            toNumber.append(int(read.store.items.size()));
        else
            seen.insert(data->id);
        read.store.items.append(*data);
    }
    // With nowMs 1000 and the ids "1000", none, "a", "a", seen holds "1000" and "a", and toNumber
    // holds 1 and 3. Entry 1 gets "1001", entry 3 gets "1002", and the first "a" keeps its id, so
    // an activeId of "a" still finds it.
    qint64 next = nowMs;
    for (const int index : toNumber) {
        while (seen.contains(QString::number(next)))
            ++next;
        read.store.items[index].id = QString::number(next);
        seen.insert(read.store.items[index].id);
        ++read.repaired;
    }
    return read;
}

QString LandingProxyCodec::encode(const LandingProxyStore &store)
{
    Json document = Json::object();
    document["activeId"] = store.activeId ? Json(store.activeId->toStdString()) : Json(nullptr);
    Json items = Json::array();
    for (const LandingProxyData &item : store.items) {
        Json entry = Json::object();
        entry["id"] = item.id.toStdString();
        entry["label"] = item.label.toStdString();
        entry["ip"] = item.ip.toStdString();
        entry["port"] = item.port;
        entry["username"] = item.username.toStdString();
        entry["password"] = item.password.toStdString();
        entry["protocol"] = item.protocol.toStdString();
        items.push_back(std::move(entry));
    }
    document["items"] = std::move(items);
    return QString::fromStdString(document.dump());
}

LandingProxyRepository::LandingProxyRepository(SecurePreferences *secure, std::function<qint64()> nowMs)
    : m_secure(secure), m_now(std::move(nowMs))
{
    if (!m_now)
        m_now = []() { return QDateTime::currentMSecsSinceEpoch(); };
}

SecurePreferences &LandingProxyRepository::secure() const { return m_secure ? *m_secure : SecurePreferences::instance(); }

LandingStoreRead LandingProxyRepository::load()
{
    const QString key = QLatin1String(LandingProxyCodec::kKey);
    // The raw text is fetched beside the opened one to tell a value that cannot be opened from a
    // missing one.
    const std::optional<QString> raw = secure().storedText(key);
    const std::optional<QString> text = secure().getString(key);
    LandingStoreRead read;
    if (raw && !raw->isEmpty() && !text) {
        // Stored, but the secure store cannot open it.
        read.unreadable = true;
    } else {
        read = LandingProxyCodec::decode(text, m_now());
    }
    // A password an earlier version sealed on its own is opened; one that
    // cannot be opened is left empty.
    for (LandingProxyData &item : read.store.items) {
        if (!PrefsCipher::isEncrypted(item.password))
            continue;
        try {
            item.password = PrefsCipher::instance().decrypt(item.password);
        } catch (const std::exception &) {
            item.password.clear();
        }
    }
    m_lossyText.reset();
    if (read.lossy())
        m_lossyText = text ? *text : raw.value_or(QString());
    return read;
}

bool LandingProxyRepository::save(const LandingProxyStore &store)
{
    if (m_lossyText && !m_lossyText->isEmpty()) {
        // The backup goes first: if it fails, the main value is not written and m_lossyText stays
        // set, so the next save tries again.
        if (!secure().setString(QLatin1String(LandingProxyCodec::kBackupKey), *m_lossyText))
            return false;
        m_backedUp = true;
    }
    // Cleared so that later saves leave the backup alone until another lossy load.
    m_lossyText.reset();
    return secure().setString(QLatin1String(LandingProxyCodec::kKey), LandingProxyCodec::encode(store));
}
