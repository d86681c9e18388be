#pragma once
// Payloads published in DNS TXT records, read through JSON DNS-over-HTTPS
// resolvers: the update description and the More-page links ask two resolvers
// at once and take the first answer that yields a payload.

#include "foundation/json.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

struct DohResolver {
    QString base; // e.g. "https://dns.alidns.com"
    QString path; // "/resolve" or "/dns-query"
    bool sendAccept = true; // header "accept: application/dns-json"
};

struct DohQueryLimits {
    qint64 connectMs = 8'000;
    qint64 sendMs = 8'000;
    qint64 receiveMs = 10'000;
};

namespace doh {

// The joined TXT data of a resolver answer ("Status" 0, entries of type 16,
// quotes and blanks removed); none when nothing usable.
std::optional<QString> joinedTxtData(const Json &answer);

// Asks every resolver at once (a fresh client per query, the application's
// proxy rule, loopback-only certificate exceptions); the first joined TXT text
// that `read` accepts (returns a value) wins; none when all answered without.
// The name is percent-encoded into the query.
QCoro::Task<std::optional<Json>> raceTxt(QString name, QList<DohResolver> resolvers, DohQueryLimits limits,
                                         std::function<std::optional<Json>(const QString &)> read);

} // namespace doh
