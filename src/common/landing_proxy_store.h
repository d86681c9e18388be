#pragma once
// The landing (chain) proxies the user keeps: one JSON document under the
// secure preference key "landing_proxy", read tolerantly here for the page
// that edits it and for the setup that chains traffic through the active one.
//
// Stored form: {"activeId": string|null, "items": [{"id", "label", "ip",
// "port" (number), "username", "password", "protocol"}]}, keys in that order.
//
// Reading keeps whatever can be used: a port given as numeric text is read,
// an entry that cannot be used (not an object, a field of the wrong type, a
// port outside 1..65535, an unknown protocol) is skipped, and an entry
// without an id gets one that no other entry has. A document that cannot be
// read at all reads as an empty list; before a write replaces such a value
// (or one with skipped entries) the old text is kept under
// "landing_proxy_backup".

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class SecurePreferences;

struct LandingProxyData {
    QString id;
    QString label;
    QString ip;
    int port = 1080;
    QString username;
    QString password;
    QString protocol = QStringLiteral("socks5");

    bool operator==(const LandingProxyData &) const = default;
};

struct LandingProxyStore {
    std::optional<QString> activeId;
    QList<LandingProxyData> items;

    // The active entry, when activeId names one.
    const LandingProxyData *active() const;
    bool operator==(const LandingProxyStore &) const = default;
};

struct LandingStoreRead {
    LandingProxyStore store;
    // The document as a whole could not be read (not JSON, not an object,
    // "items" not a list, or a value the secure store cannot open).
    bool unreadable = false;
    // Entries left out because they could not be used.
    int skipped = 0;
    // Entries that were given a new id.
    int repaired = 0;

    // Whether a write would lose something of the stored text.
    bool lossy() const { return unreadable || skipped > 0; }
};

namespace LandingProxyCodec {
inline constexpr const char *kKey = "landing_proxy";
inline constexpr const char *kBackupKey = "landing_proxy_backup";
inline constexpr int kDefaultPort = 1080;

// none or an empty text: an empty store. nowMs seeds the ids of entries
// that have none (the next free number at or after it).
LandingStoreRead decode(const std::optional<QString> &text, qint64 nowMs);
QString encode(const LandingProxyStore &store);

// A port as typed or stored: an integer from 1 to 65535, else none.
std::optional<int> parsePort(const QString &text);
} // namespace LandingProxyCodec

// The store in the secure preferences.
class LandingProxyRepository {
public:
    // With no preferences given the process-wide secure preferences are used.
    explicit LandingProxyRepository(SecurePreferences *secure = nullptr, std::function<qint64()> nowMs = {});

    // Reads the store; remembers whether a write would lose stored text.
    LandingStoreRead load();
    // Writes the whole store. When the last read was lossy the old text is
    // first kept under the backup key (once); false when the write failed.
    bool save(const LandingProxyStore &store);
    // Whether a backup was made by this repository.
    bool backedUp() const { return m_backedUp; }

private:
    SecurePreferences &secure() const;

    SecurePreferences *m_secure;
    std::function<qint64()> m_now;
    std::optional<QString> m_lossyText;
    bool m_backedUp = false;
};
