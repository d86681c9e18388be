/*
 * Checks how the log and connection lists are narrowed by keywords and a search text. Each case
 * builds a state from the same fixed rows plus its own keywords and query, calls list() and
 * compares the payloads or ids that remain, in order. Keywords and query must both match for a row
 * to stay.
 */
#include "models/list_state.h"

#include <gtest/gtest.h>

namespace {

Log line(LogLevel level, const char *payload) { return {level, QString::fromUtf8(payload), QString()}; }

// The host doubles as the id, so results can be compared as short lists; a connection without a
// host shows up as an empty text.
TrackerInfo connection(const char *host, const char *dest, const char *process, QStringList chains, const char *network = "tcp")
{
    TrackerInfo t;
    t.id = QString::fromLatin1(host);
    t.metadata.host = QString::fromLatin1(host);
    t.metadata.destinationIP = QString::fromLatin1(dest);
    t.metadata.process = QString::fromLatin1(process);
    t.metadata.network = QString::fromLatin1(network);
    t.chains = std::move(chains);
    return t;
}

QStringList payloads(const QList<Log> &logs)
{
    QStringList out;
    for (const auto &l : logs)
        out << l.payload;
    return out;
}

QStringList ids(const QList<TrackerInfo> &infos)
{
    QStringList out;
    for (const auto &t : infos)
        out << t.id;
    return out;
}

TEST(LogFilter, KeywordsAndQuery)
{
    const QList<Log> logs{line(LogLevel::error, "Dial TCP failed"), line(LogLevel::info, "dial ok"),
                          line(LogLevel::error, "timeout"), line(LogLevel::warning, "Dial slow")};
    struct Case { QStringList keywords; const char *query; QStringList expected; };
    // Keywords are all required. A line has one level, so "error" with "info" leaves nothing,
    // while "error" twice acts like once. The query ignores case and also searches the level,
    // which is why "rro" finds both error lines, but its spaces count: " dial" finds none.
    const Case cases[] = {
        {{}, "", {"Dial TCP failed", "dial ok", "timeout", "Dial slow"}},
        {{}, "DIAL", {"Dial TCP failed", "dial ok", "Dial slow"}},
        {{"error"}, "DIAL", {"Dial TCP failed"}},
        {{"error"}, "rro", {"Dial TCP failed", "timeout"}},
        {{"error", "info"}, "", {}},
        {{"error", "error"}, "", {"Dial TCP failed", "timeout"}},
        {{}, " dial", {}},
        {{}, "warn", {"Dial slow"}},
    };
    for (const auto &c : cases) {
        LogsState state{logs, c.keywords, QString::fromLatin1(c.query), true};
        EXPECT_EQ(payloads(state.list()), c.expected) << c.query;
    }
}

TEST(ConnectionFilter, KeywordsAndQuery)
{
    const QList<TrackerInfo> infos{
        connection("api.example.org", "93.184.1.10", "Safari", {"HK 01", "Proxy"}),
        connection("cdn.test", "10.0.0.5", "curl", {"DIRECT"}, "udp"),
        connection("", "192.168.1.10", "Mail", {"Proxy"}),
    };
    struct Case { QStringList keywords; const char *query; QStringList expected; };
    // Keywords compare by exact case with chain names and the process, so "proxy" misses "Proxy".
    // The query ignores case and covers the network too: "UDP" finds cdn.test.
    const Case cases[] = {
        {{}, "", {"api.example.org", "cdn.test", ""}},
        {{"Proxy"}, "", {"api.example.org", ""}},
        {{"proxy"}, "", {}},
        {{"curl"}, "", {"cdn.test"}},
        {{"Proxy", "Safari"}, "", {"api.example.org"}},
        {{}, "UDP", {"cdn.test"}},
        {{}, "192.168", {""}},
        {{}, " 192.168", {}},           // the destination address uses the untrimmed query
        {{}, " hk 01proxy ", {"api.example.org"}}, // chain names joined without separator
        {{}, " mai", {""}},             // process name with the trimmed query
        {{}, "93.184", {"api.example.org"}},
    };
    for (const auto &c : cases) {
        TrackerInfosState state{infos, c.keywords, QString::fromLatin1(c.query), true};
        EXPECT_EQ(ids(state.list()), c.expected) << c.query;
    }
}

} // namespace
