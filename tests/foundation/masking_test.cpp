#include "foundation/errors.h"
#include "foundation/json_errors.h"
#include "foundation/masking.h"

#include "print_qt.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

struct MaskCase {
    const char *input;
    const char *expected;
};

const MaskCase kMaskCases[] = {
    // Names in the core's DNS lines: the words stay, the name goes.
    {"[DNS] resolve www.example.com", "[DNS] resolve ****"},
    {"[DNS]  cache hit api.example.org, A record", "[DNS]  cache hit ****, A record"},
    {"[DNS] www.example.com --> 93.184.216.34", "[DNS] **** --> 93.***.***.*4"},
    {"[DNS] resolve 10.0.0.1 first", "[DNS] resolve **** first"},
    // Private and local IPv4 stay; everything else keeps its first number and last digit.
    {"from 192.168.1.10 10.0.0.1 127.0.0.1 172.16.5.4 172.31.0.9", "from 192.168.1.10 10.0.0.1 127.0.0.1 172.16.5.4 172.31.0.9"},
    {"172.32.0.1", "172.***.***.*1"},
    {"dial 203.0.113.45:443 via 8.8.8.8", "dial 203.***.***.*5:443 via 8.***.***.*8"},
    {"169.254.1.7 100.64.0.1 0.0.0.0 198.18.0.12", "169.***.***.*7 100.***.***.*1 0.***.***.*0 198.***.***.*2"},
    {"999.1.1.1", "999.***.***.*1"},
    // Bracketed IPv6 keeps its first group; a bracketed hex tag without ':' stays.
    {"[2001:db8::1]:443", "[2001:****:****:****]:443"},
    {"[::1] [ADD] [fe80::1%en0]", "[:****:****:****] [ADD] [fe80::1%en0]"},
    {"fe80::1 and 2001:db8::1", "fe80::1 and 2001:db8::1"},
    // URLs in any case, then domain names and file names with a letter extension.
    {"GET HTTPS://Example.COM/path?q=1 done", "GET **** done"},
    {"(see https://a.example/x) <http://b.example/y> \"http://c.example\"", "(see ****) <****> \"****\""},
    {"load config.yaml for user@mail.example.com", "load **** for user@****"},
    {"version 1.2.3 and a-b.c stay", "version 1.2.3 and a-b.c stay"},
    {"", ""},
    {"nothing to hide", "nothing to hide"},
    // Credentials in links of any scheme lose their user part.
    {"dial ss://aes-256-gcm:hunter2@1.2.3.4:8388 failed", "dial ss://****@1.***.***.*4:8388 failed"},
    {"trojan://pa:ss@example.com:443?sni=x#tag", "trojan://****@****:443?sni=x#tag"},
    {"socks5://user:pass@127.0.0.1:1080", "socks5://****@127.0.0.1:1080"},
    {"wss://u:p@w@[2001:db8::1]:443/ws", "wss://****@[2001:****:****:****]:443/ws"},
    {"ss://YWVzLTI1Ni1nY206aHVudGVyMg@10.0.0.1:8388#n", "ss://****@10.0.0.1:8388#n"},
    {"HTTPS://user:pw@panel.example/x", "****"},
    {"socks5://127.0.0.1:7890 and ss://@10.0.0.1", "socks5://127.0.0.1:7890 and ss://@10.0.0.1"},
    // A link that is one Base64 blob carries its key inside.
    {"bad vmess://eyJhZGQiOiJ4IiwiaWQiOiJ1dWlkIn0= link", "bad vmess://**** link"},
    {"ss://YWVzOmh1bnRlcjJAMTAuMC4wLjE6ODM4OA#tag", "ss://****#tag"},
    // Secret values by key, in any case, quoted or not.
    {"level=error msg=\"auth failed\" password=hunter2 user=bob", "level=error msg=\"auth failed\" password=**** user=bob"},
    {"Secret='a b c' TOKEN=xyz&next=1 access_token=abc;", "Secret='****' TOKEN=****&next=1 access_token=****;"},
    {"password= empty token=", "password= empty token="},
};

class MaskingTable : public ::testing::TestWithParam<MaskCase> {};

TEST_P(MaskingTable, MasksOnceAndIsIdempotent)
{
    const QString input = QString::fromUtf8(GetParam().input);
    const QString expected = QString::fromUtf8(GetParam().expected);
    const QString masked = filterSensitiveDomains(input);
    EXPECT_EQ(masked, expected) << GetParam().input;
    EXPECT_EQ(filterSensitiveDomains(masked), masked) << "second pass changed " << GetParam().input;
}

INSTANTIATE_TEST_SUITE_P(Lines, MaskingTable, ::testing::ValuesIn(kMaskCases));

TEST(FilterUrls, ReplacesEachUrlUpToItsDelimiter)
{
    EXPECT_EQ(filterUrls(QStringLiteral("a http://x.example/p?q b HTTP://Y.example c https://z)d")),
              QStringLiteral("a **** b **** c ****)d"));
    EXPECT_EQ(filterUrls(QStringLiteral("ftp://x.example stays")), QStringLiteral("ftp://x.example stays"));
    EXPECT_EQ(filterUrls(QStringLiteral("http:// alone")), QStringLiteral("http:// alone"));
}

const MaskCase kTargetCases[] = {
    {"localhost:7890", "****:7890"},
    {"[2001:db8::1]:443", "[2001:****:****:****]:443"},
    {"[2001:db8::1]", "2001:****:****:****"},
    {"[::1]:8080", "[:****:****:****]:8080"},
    {"10.0.0.2:53", "10.0.0.2:53"},
    {"8.8.8.8:53", "8.***.***.*8:53"},
    {"fe80::1", "fe80:****:****:****"},
    {"  www.example.com:443  ", "****.****.com:443"},
    {"example.com", "****.com"},
    {"..example..com.", "****.com"},
    {"intranet", "****"},
    {"256.1.1.1", "****.****.****.1"},
    {"host:123456", "host:****:****:****"},
    {":7890", ":7890"},
    {"[]:80", "****:80"},
    {"   ", ""},
    {"", ""},
};

class RemoteTargetTable : public ::testing::TestWithParam<MaskCase> {};

TEST_P(RemoteTargetTable, MasksHostKeepsPort)
{
    EXPECT_EQ(maskRemoteTarget(QString::fromUtf8(GetParam().input)), QString::fromUtf8(GetParam().expected))
        << GetParam().input;
}

INSTANTIATE_TEST_SUITE_P(Targets, RemoteTargetTable, ::testing::ValuesIn(kTargetCases));

// The reader of outside JSON text stops at the nesting limit while reading: a text
// nested 100,000 deep (which a recursive copy or walk would never survive)
// gives a discarded value, and the limit itself still reads.
TEST(JsonErrors, NestingIsRefusedWhileReading)
{
    const auto nested = [](int depth, const char *open, const char *close) {
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += open;
        text += "1";
        for (int i = 0; i < depth; ++i)
            text += close;
        return QByteArray::fromStdString(text);
    };
    for (const auto &[open, close] : {std::pair{"[", "]"}, std::pair{"{\"k\":", "}"}}) {
        json::ParseStatus status = json::ParseStatus::ok;
        const QByteArray deepest = nested(json::kMaxDepth, open, close);
        EXPECT_FALSE(json::parseBounded(deepest.constData(), deepest.constData() + deepest.size(), &status).is_discarded()) << open;
        EXPECT_EQ(status, json::ParseStatus::ok);
        for (const int depth : {json::kMaxDepth + 1, 100'000}) {
            const QByteArray deep = nested(depth, open, close);
            EXPECT_TRUE(json::parseBounded(deep.constData(), deep.constData() + deep.size(), &status).is_discarded()) << depth;
            EXPECT_EQ(status, json::ParseStatus::tooDeep) << depth;
            EXPECT_TRUE(json::parseBounded(deep).is_discarded());
            EXPECT_TRUE(json::parseBounded(deep.toStdString()).is_discarded());
            EXPECT_TRUE(json::parseBounded(QString::fromLatin1(deep)).is_discarded());
            QString error;
            EXPECT_TRUE(json::parseReporting(deep, &error).is_discarded());
            EXPECT_EQ(error, QStringLiteral("JSON nested deeper than 512 levels"));
        }
        // Unclosed, the text is refused at the limit before its end is seen.
        const QByteArray unclosed = QByteArray(200'000, open[0]);
        EXPECT_TRUE(json::parseBounded(unclosed).is_discarded());
    }
    json::ParseStatus status = json::ParseStatus::ok;
    const QByteArray trailing("[1] x");
    EXPECT_TRUE(json::parseBounded(trailing.constData(), trailing.constData() + trailing.size(), &status).is_discarded());
    EXPECT_EQ(status, json::ParseStatus::malformed);
}

TEST(JsonErrors, TellThePositionNeverTheText)
{
    QString error;
    EXPECT_TRUE(json::parseReporting("{\"token\": \"abc\",\n  s3cret", &error).is_discarded());
    EXPECT_EQ(error, QStringLiteral("invalid JSON at line 2, column 3 (byte 20)"));
    EXPECT_EQ(json::parseReporting("[1]", &error), Json::array({1}));
    EXPECT_TRUE(error.isEmpty());
    try {
        const Json parsed = Json::parse("{\"password\": hunter2}");
        FAIL() << parsed.dump();
    } catch (const std::exception &e) {
        EXPECT_EQ(exceptionText(e), QStringLiteral("invalid JSON at byte 14"));
        EXPECT_FALSE(compactError(e).contains(QStringLiteral("hunter")));
    }
}

TEST(CompactError, HttpFailuresShowKindAndStatusOthersTheirText)
{
    EXPECT_EQ(compactError(HttpError(HttpError::Kind::badResponse, QStringLiteral("secret body"), 502)),
              QStringLiteral("HttpError(badResponse, HTTP 502)"));
    EXPECT_EQ(compactError(HttpError(HttpError::Kind::connectionTimeout, QStringLiteral("slow"))),
              QStringLiteral("HttpError(connectionTimeout)"));
    EXPECT_EQ(compactError(MessageException(QStringLiteral("boom"))), QStringLiteral("boom"));
    EXPECT_EQ(compactError(std::runtime_error("plain")), QStringLiteral("plain"));
    EXPECT_EQ(compactError(std::make_exception_ptr(HttpError(HttpError::Kind::cancel))), QStringLiteral("HttpError(cancel)"));
    EXPECT_EQ(compactError(std::make_exception_ptr(42)), QStringLiteral("unknown error"));
    EXPECT_EQ(compactError(std::exception_ptr()), QString());
}

} // namespace

namespace {

// Lines built from the fragments that masking cares about, separated the way
// tokens are in real log lines.
TEST(MaskingProperty, GeneratedLinesAreStableUnderASecondPass)
{
    const char *fragments[] = {"[DNS] resolve www.example.com", "[DNS] cache hit a.b", "[DNS] x.example.org -->",
                               "www.example.com", "a.b", "10.0.0.1", "8.8.8.8", "203.0.113.45:443", "172.20.1.300",
                               "1.2.3.4.5", "[2001:db8::1]:53", "[::1]", "[ADD]", "https://x.example/p?q",
                               "HTTP://Y", "config.yaml", "1.2.3", "fe80::1", "user@mail.example.com", "****", "abc",
                               "42", "[fe80::1]", "\"quoted.example\"", "<https://z.example>", "(http://w.example)"};
    const char *separators[] = {" ", ", ", "; ", "\t", " - ", ": ", " = "};
    quint32 state = 12345;
    const auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return int((state >> 16) & 0x7fff);
    };
    for (int line = 0; line < 3000; ++line) {
        QString text;
        const int parts = 1 + next() % 8;
        for (int i = 0; i < parts; ++i) {
            if (i > 0)
                text += QString::fromLatin1(separators[next() % int(std::size(separators))]);
            text += QString::fromLatin1(fragments[next() % int(std::size(fragments))]);
        }
        const QString once = filterSensitiveDomains(text);
        ASSERT_EQ(filterSensitiveDomains(once).toStdString(), once.toStdString()) << "input: " << text.toStdString();
    }
}

// Digits and dots glued to an address can form a new address out of the kept
// last digit; a second pass then masks more (never less).
TEST(MaskingProperty, GluedAddressesMayMaskFurtherOnASecondPass)
{
    const QString once = filterSensitiveDomains(QStringLiteral("8.8.8.88.8.8.8"));
    EXPECT_EQ(once, QStringLiteral("8.***.***.*8.8.8.8"));
    EXPECT_EQ(filterSensitiveDomains(once), QStringLiteral("8.***.***.*8.***.***.*8"));
}

} // namespace

namespace {

// The domain-name rule as a pattern: the reference the linear scan must agree
// with on every line (the pattern itself is quadratic on long dotted runs).
QString domainsByPattern(const QString &text)
{
    static const QRegularExpression domain(QStringLiteral("\\b(?:[a-zA-Z0-9](?:[a-zA-Z0-9-]*[a-zA-Z0-9])?\\.)+[a-zA-Z]{2,63}\\b"));
    QString out;
    qsizetype pos = 0;
    auto it = domain.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        out += QStringView(text).mid(pos, m.capturedStart() - pos);
        out += QStringLiteral("****");
        pos = m.capturedEnd();
    }
    return out + text.mid(pos);
}

TEST(MaskingProperty, DomainScanAgreesWithThePatternOnGeneratedLines)
{
    // Short pieces that make every boundary case: dots, hyphens, digits,
    // underscores, top-level labels too short and too long, non-ASCII.
    const QString pieces[] = {QStringLiteral("a"), QStringLiteral("ab"), QStringLiteral("com"), QStringLiteral("x1"),
                              QStringLiteral("9"), QStringLiteral("."), QStringLiteral("."), QStringLiteral("-"),
                              QStringLiteral("_"), QStringLiteral(" "), QStringLiteral("ü"), QStringLiteral("example"),
                              QString(64, QLatin1Char('z')), QStringLiteral("*")};
    quint32 state = 777;
    const auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return int((state >> 16) & 0x7fff);
    };
    for (int line = 0; line < 20000; ++line) {
        QString text;
        const int parts = 1 + next() % 12;
        for (int i = 0; i < parts; ++i)
            text += pieces[next() % int(std::size(pieces))];
        // Without dotted quads the other rules stay out of the way, so the
        // whole rule equals its domain part.
        static const QRegularExpression quad(QStringLiteral("\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}"));
        if (text.contains(quad))
            continue;
        ASSERT_EQ(filterSensitiveDomains(text), domainsByPattern(text)) << "input: " << text.toStdString();
    }
}

} // namespace

namespace {

// The address, link and DNS-line rules as the patterns they were first
// written as: the reference the line scanners must agree with.
template <typename Replace>
QString replaceByPattern(const QString &text, const QRegularExpression &re, int group, Replace replace)
{
    QString out;
    qsizetype pos = 0;
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        out += QStringView(text).mid(pos, m.capturedStart(group) - pos);
        out += replace(m);
        pos = m.capturedEnd(group);
    }
    return out + text.mid(pos);
}

QString maskedByPatterns(const QString &text)
{
#define NAME "([a-zA-Z0-9]([a-zA-Z0-9-]*[a-zA-Z0-9])?(\\.[a-zA-Z0-9]([a-zA-Z0-9-]*[a-zA-Z0-9])?)+)"
    static const QRegularExpression dnsResolve(QStringLiteral("\\[DNS\\]\\s+resolve\\s+" NAME), QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression dnsArrow(QStringLiteral("\\[DNS\\]\\s+" NAME "\\s+-->"), QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression dnsCacheHit(QStringLiteral("\\[DNS\\]\\s+cache\\s+hit\\s+" NAME),
                                                QRegularExpression::UseUnicodePropertiesOption);
#undef NAME
    static const QRegularExpression ipv4(QStringLiteral("\\b\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}\\b"));
    static const QRegularExpression ipv6(QStringLiteral("\\[([0-9a-fA-F:]+)\\]"));
    static const QRegularExpression url(QStringLiteral("https?://[^\\s<>\")]+"),
                                        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    const auto mask = [](const QRegularExpressionMatch &) { return QStringLiteral("****"); };
    QString out = maskCredentials(text);
    out = replaceByPattern(out, dnsResolve, 1, mask);
    out = replaceByPattern(out, dnsArrow, 1, mask);
    out = replaceByPattern(out, dnsCacheHit, 1, mask);
    out = replaceByPattern(out, ipv4, 0, [](const QRegularExpressionMatch &m) {
        const QString ip = m.captured(0);
        if (isPrivateOrLocalIp(ip))
            return ip;
        const QStringList parts = ip.split(QLatin1Char('.'));
        return parts[0] + QStringLiteral(".***.***.*") + parts[3].back();
    });
    out = replaceByPattern(out, ipv6, 0, [](const QRegularExpressionMatch &m) {
        const QString inner = m.captured(1);
        if (!inner.contains(QLatin1Char(':')))
            return m.captured(0);
        return QLatin1Char('[') + inner.split(QLatin1Char(':')).first() + QStringLiteral(":****:****:****]");
    });
    out = replaceByPattern(out, url, 0, mask);
    return domainsByPattern(out);
}

TEST(MaskingProperty, LineScannersAgreeWithThePatternsOnGeneratedLines)
{
    const QString pieces[] = {QStringLiteral("[DNS]"), QStringLiteral(" "), QStringLiteral("  "), QStringLiteral("\t"),
                              QStringLiteral("resolve"), QStringLiteral("cache"), QStringLiteral("hit"), QStringLiteral("-->"),
                              QStringLiteral("-"), QStringLiteral("."), QStringLiteral("1"), QStringLiteral("23"),
                              QStringLiteral("256"), QStringLiteral("1234"), QStringLiteral("10"), QStringLiteral("172.20"),
                              QStringLiteral("192.168"), QStringLiteral("a"), QStringLiteral("ex"), QStringLiteral("_"),
                              QStringLiteral("["), QStringLiteral("]"), QStringLiteral(":"), QStringLiteral("fe80"),
                              QStringLiteral("http"), QStringLiteral("HTTPS"), QStringLiteral("://"), QStringLiteral("/"),
                              QStringLiteral("\""), QStringLiteral(")"), QStringLiteral("<"), QStringLiteral("s"),
                              QStringLiteral("ü"), QStringLiteral("@"), QStringLiteral("*")};
    quint32 state = 4242;
    const auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return int((state >> 16) & 0x7fff);
    };
    for (int line = 0; line < 30000; ++line) {
        QString text;
        const int parts = 1 + next() % 16;
        for (int i = 0; i < parts; ++i)
            text += pieces[next() % int(std::size(pieces))];
        ASSERT_EQ(filterSensitiveDomains(text).toStdString(), maskedByPatterns(text).toStdString()) << "input: " << text.toStdString();
    }
}

} // namespace
