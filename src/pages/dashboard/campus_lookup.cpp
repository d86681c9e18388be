/*
 * Collects the server names a proxy profile uses and turns them into a map from domain to address.
 * Names come from a line scan of the profile text or, when that yields nothing, from the core's
 * configuration; both routes pass each raw value through the same cleaning, filter and duplicate
 * check. The lookup half sends two requests per name that share one race record, and the first
 * usable address settles the race. Groups of names run one after another, so a slow name holds
 * back the next group but not its own neighbours. Failures end as missing entries or an empty
 * list, not as exceptions to the caller.
 */
#include "pages/dashboard/campus_lookup.h"

#include "common/panel/http_client.h"
#include "core/core_controller.h"
#include "foundation/app_secrets.h"
#include "foundation/async.h"
#include "foundation/json_errors.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <vector>

namespace campus {

bool isIpv4(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}$"));
    for (QChar c : text)
        if (c.unicode() > 127)
            return false; // \d would accept other scripts' digits
    return pattern.match(text).hasMatch();
}

QString cleanServerString(const QString &text)
{
    // A quoted value ends at its closing quote, whatever follows; with no closing quote the text
    // is returned trimmed, opening quote included. An unquoted value ends at the earliest blank,
    // comma or hash, so "a.example.com, port: 443}" is cut at index 13 and gives "a.example.com".
    QString value = text.trimmed();
    for (QChar quote : {QLatin1Char('"'), QLatin1Char('\'')}) {
        if (value.startsWith(quote)) {
            const qsizetype close = value.indexOf(quote, 1);
            if (close < 0)
                return value.trimmed();
            return value.mid(1, close - 1).trimmed();
        }
    }
    qsizetype cut = -1;
    for (QChar stop : {QLatin1Char(' '), QLatin1Char(','), QLatin1Char('#')}) {
        // The search starts at index 1, so a stop character in first place never cuts the value
        // down to nothing.
        const qsizetype at = value.indexOf(stop, 1);
        if (at > 0 && (cut < 0 || at < cut))
            cut = at;
    }
    if (cut > 0)
        value = value.left(cut);
    return value.trimmed();
}

std::optional<QString> extractJsonStyleServerValue(const QString &line)
{
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    if (colon < 0 || colon == line.size() - 1)
        return std::nullopt;
    QString value = line.mid(colon + 1).trimmed();
    const auto quotedBy = [&value](QChar q) { return value.size() >= 2 && value.startsWith(q) && value.endsWith(q); };
    // Quotes go here only when they are the outermost characters. For "server": "a.b", the value
    // still ends in a comma, so the quotes stay, the comma is removed below, and cleanServerString
    // later takes the text between the quotes.
    if (quotedBy(QLatin1Char('"')) || quotedBy(QLatin1Char('\'')))
        value = value.mid(1, value.size() - 2);
    value.remove(QLatin1Char(','));
    value.remove(QLatin1Char('}'));
    value = value.trimmed();
    if (value.isEmpty())
        return std::nullopt;
    return value;
}

bool isResolvableServer(const QString &server)
{
    if (server.isEmpty() || isIpv4(server))
        return false;
    // The colon test also refuses a name with a port attached, such as a.b:443.
    return !(server.contains(QLatin1Char(':')) && server.size() > 2);
}

namespace {

std::optional<QString> campusServerValueOfLine(const QString &trimmed)
{
    static const QString plainKey = QStringLiteral("server:");
    static const QString assignKey = QStringLiteral("server =");
    // A quoted key does not match here, because its closing quote stands between the word and the
    // colon; it falls to the JSON-style branch. For a flow entry such as "- {name: x, server: a.b,
    // port: 443}" the piece after the key is "a.b, port: 443}", and cleanServerString drops the
    // rest.
    if (trimmed.contains(plainKey)) {
        const QStringList pieces = trimmed.split(plainKey);
        if (pieces.size() < 2)
            return std::nullopt;
        return pieces.at(1).trimmed();
    }
    if (trimmed.contains(QStringLiteral("\"server\":")) || trimmed.contains(QStringLiteral("'server':")))
        return extractJsonStyleServerValue(trimmed);
    if (trimmed.contains(assignKey)) {
        const QStringList pieces = trimmed.split(assignKey);
        if (pieces.size() < 2)
            return std::nullopt;
        return pieces.at(1).trimmed();
    }
    return std::nullopt;
}

// Shared by the YAML scan and the core's configuration, so both apply the same rules. Duplicates
// are compared after cleaning and by exact case: "a.b" in quotes and a bare a.b are one domain,
// A.b and a.b are two.
void campusKeepDomain(QStringList &out, QSet<QString> &seen, const QString &raw)
{
    const QString cleaned = cleanServerString(raw);
    if (!isResolvableServer(cleaned) || seen.contains(cleaned))
        return;
    seen.insert(cleaned);
    out.append(cleaned);
}

} // namespace

QStringList parseDomainsFromYaml(const QString &text)
{
    QStringList out;
    QSet<QString> seen;
    bool inProxies = false;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        const QString lower = trimmed.toLower();
        if (trimmed.startsWith(QStringLiteral("proxies:")) || trimmed.startsWith(QStringLiteral("Proxy:"))
            || lower.startsWith(QStringLiteral("proxy:"))) {
            inProxies = true;
            continue;
        }
        // The section ends at the next unindented key. List items and comments may stand at the
        // left margin without ending it, and neither does a key that begins with "proxy", such as
        // proxy-groups.
        if (inProxies && !trimmed.isEmpty() && !line.startsWith(QLatin1Char(' ')) && !line.startsWith(QLatin1Char('\t'))
            && !trimmed.startsWith(QLatin1Char('#')) && !trimmed.startsWith(QLatin1Char('-'))
            && trimmed.contains(QLatin1Char(':')) && !lower.startsWith(QStringLiteral("proxy")))
            break;
        if (!inProxies)
            continue;
        const std::optional<QString> value = campusServerValueOfLine(trimmed);
        if (value && !value->isEmpty())
            campusKeepDomain(out, seen, *value);
    }
    return out;
}

QStringList domainsFromCoreConfig(const Json &config)
{
    QStringList out;
    QSet<QString> seen;
    if (!config.is_object())
        return out;
    const Json &proxies = json::at(config, "proxies");
    if (!proxies.is_array())
        return out;
    // An entry of the wrong type is skipped by itself, so one odd proxy does not cost the others
    // their domains.
    for (const Json &item : proxies) {
        if (!item.is_object())
            continue;
        const Json &server = json::at(item, "server");
        if (!server.is_string())
            continue;
        const QString text = QString::fromStdString(server.get<std::string>());
        if (!text.isEmpty())
            campusKeepDomain(out, seen, text);
    }
    return out;
}

std::optional<QString> addressFromDohAnswer(const Json &answer)
{
    if (!answer.is_object())
        return std::nullopt;
    const Json &list = json::at(answer, "Answer");
    if (!list.is_array() || list.empty())
        return std::nullopt;
    for (const Json &item : list) {
        if (!item.is_object())
            continue;
        const Json &type = json::at(item, "type");
        // Type 1 is the DNS A record. An aliased name usually lists its CNAME records first, so
        // the loop goes on past other types instead of judging the first element. The number may
        // arrive as 1, 1.0 or "1".
        const bool isA = (type.is_number_integer() && type.get<qint64>() == 1)
            || (type.is_number_float() && type.get<double>() == 1.0) || (type.is_string() && type.get<std::string>() == "1");
        if (!isA || !item.contains("data") || item["data"].is_null())
            continue;
        const Json &data = item["data"];
        if (data.is_string())
            return QString::fromStdString(data.get<std::string>());
        return json::dump(data);
    }
    return std::nullopt;
}

// The returned functions do their work when called, so the file and the core's view are read
// afresh for each extraction. The current profile id is the one source the caller must supply.
DomainSources DomainSources::standard(std::function<std::optional<qint64>()> currentProfileId)
{
    DomainSources sources;
    sources.readProfileText = [](const Profile &profile) -> std::optional<QString> {
        const QString path = ProfileExtension::getFile(profile, false);
        if (!QFileInfo::exists(path))
            return std::nullopt;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return QString::fromUtf8(file.readAll());
    };
    sources.coreConfig = [](qint64 id) { return coreController().getConfig(id); };
    sources.currentProfileId = std::move(currentProfileId);
    return sources;
}

// Profile and sources are taken by value so that they live in the coroutine across the await. An
// empty text, a text without usable domains and a read error all lead to the second step, which
// asks for the current profile id and not for the id of the given profile.
QCoro::Task<QStringList> extractServerDomainsFromProfile(Profile profile, DomainSources sources)
{
    try {
        const std::optional<QString> text = sources.readProfileText ? sources.readProfileText(profile) : std::nullopt;
        if (text && !text->trimmed().isEmpty()) {
            QStringList found = parseDomainsFromYaml(*text);
            if (!found.isEmpty())
                co_return found;
        }
    } catch (...) {
        // an unreadable file: the core's view below
    }
    try {
        const std::optional<qint64> id = sources.currentProfileId ? sources.currentProfileId() : std::nullopt;
        // Without a current profile or a core source there is nothing left to ask, and the answer
        // is an empty list.
        if (!id || !sources.coreConfig)
            co_return QStringList();
        const Json config = co_await sources.coreConfig(*id);
        co_return domainsFromCoreConfig(config);
    } catch (...) {
        co_return QStringList();
    }
}

} // namespace campus

CampusResolvers CampusResolvers::fromAppSecrets()
{
    CampusResolvers r;
    r.first = {AppSecrets::text(QStringLiteral("dohCloudflareBase")), QStringLiteral("/dns-query")};
    r.second = {AppSecrets::text(QStringLiteral("dohAliDnsBase")), QStringLiteral("/resolve")};
    return r;
}

CampusDohLookup::CampusDohLookup(CampusResolvers resolvers) : m_resolvers(std::move(resolvers)) {}

CampusDohLookup::~CampusDohLookup() = default;

std::shared_ptr<HttpClient> CampusDohLookup::client()
{
    // The limits apply to connecting, sending and receiving separately, so one request may take
    // longer than kRequestLimitMs in total. Requests under way hold their own reference to the
    // client.
    if (!m_client) {
        m_client = std::make_shared<HttpClient>();
        HttpBaseOptions &o = m_client->options();
        o.connectTimeoutMs = kRequestLimitMs;
        o.sendTimeoutMs = kRequestLimitMs;
        o.receiveTimeoutMs = kRequestLimitMs;
        o.maxRedirects = kMaxRedirects;
        o.responseType = ResponseType::json;
    }
    return m_client;
}

namespace {

// One lookup's shared state: both requests see it.
struct CampusLookupRace {
    // Given to both requests, so one cancel reaches whichever is still running.
    CancelToken token;
    // Set once, just before the answer is completed; it keeps the promise from being completed
    // twice.
    bool done = false;
    // Counts requests that ended without being beaten; at 2 with no address the lookup answers
    // none.
    int finished = 0;
    Promise<std::optional<QString>> answer;
};

// Runs once per resolver. An error, a status other than 200 and a reply without an A record all
// count as finished with no address, so one failing resolver leaves the other its chance.
QCoro::Task<> campusAskResolver(std::shared_ptr<HttpClient> http, RequestOptions options, std::shared_ptr<CampusLookupRace> race)
{
    std::optional<QString> address;
    try {
        auto send = http->send(options);
        const HttpResponse response = co_await std::move(send);
        if (race->token.isCancelled() || race->done)
            co_return; // a late reply changes nothing
        if (response.statusCode == 200) {
            Json body = response.data;
            // A body handed over as text is parsed here; an exception from that is caught below
            // like a failed request.
            if (body.is_string())
                body = json::parseBounded(QByteArray::fromStdString(body.get<std::string>()));
            address = campus::addressFromDohAnswer(body);
        }
    } catch (...) {
        if (race->token.isCancelled() || race->done)
            co_return; // ended by the winner: not counted
    }
    ++race->finished;
    if (address && !race->done) {
        // The flag goes up before the cancel and the completion, so any code these two set running
        // finds the race already decided.
        race->done = true;
        race->token.cancel(QStringLiteral("campus lookup answered"));
        race->answer.complete(std::move(address));
        co_return;
    }
    // With one request finished empty this is false and the lookup keeps waiting; the second empty
    // one makes the count 2 and ends it with none.
    if (race->finished >= 2 && !race->done) {
        race->done = true;
        race->answer.complete(std::nullopt);
    }
}

RequestOptions campusLookupRequest(const CampusResolver &resolver, const QString &domain, const std::optional<QString> &subnet,
                                   const CancelToken &token)
{
    QString base = resolver.base.trimmed();
    // The resolver paths begin with a slash, so trailing slashes of the base are dropped to leave
    // exactly one at the join.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    RequestOptions options = RequestOptions::get(base + resolver.path);
    options.query = {{QStringLiteral("name"), domain}, {QStringLiteral("type"), QStringLiteral("A")}};
    // The EDNS client subnet asks the resolver to answer as if the query came from that network;
    // without one the parameter is left out.
    if (subnet && !subnet->isEmpty())
        options.query.append({QStringLiteral("edns_client_subnet"), *subnet});
    options.setHeader("Accept", "application/dns-json");
    options.responseType = ResponseType::json;
    // A status such as 500 then comes back as a response, and campusAskResolver's check for 200
    // turns it into no address.
    options.acceptAllStatuses();
    options.cancelToken = token;
    return options;
}

} // namespace

QCoro::Task<std::optional<QString>> CampusDohLookup::queryDomainIp(QString domain, std::optional<QString> subnet)
{
    if (domain.trimmed().isEmpty())
        co_return std::nullopt;
    // Shared ownership, because the losing request may still be winding down after this coroutine
    // has returned.
    auto race = std::make_shared<CampusLookupRace>();
    auto http = client();
    // Both requests run detached; the coroutine waits for the race's answer, not for the requests
    // themselves.
    fireAndForget(campusAskResolver(http, campusLookupRequest(m_resolvers.first, domain, subnet, race->token), race),
                  QStringLiteral("campus lookup"));
    fireAndForget(campusAskResolver(http, campusLookupRequest(m_resolvers.second, domain, subnet, race->token), race),
                  QStringLiteral("campus lookup"));
    std::optional<QString> address = co_await race->answer;
    co_return address;
}

QCoro::Task<StringMap> CampusDohLookup::buildHostsFromDomains(QStringList domains, std::optional<QString> subnet)
{
    StringMap hosts;
    // With 7 domains the first round takes 5 and the second the remaining 2, since mid stops at
    // the end of the list. An empty list skips the loop and gives an empty map.
    for (qsizetype start = 0; start < domains.size(); start += kGroupSize) {
        const QStringList group = domains.mid(start, kGroupSize);
        std::vector<QCoro::Task<std::optional<QString>>> lookups;
        for (const QString &domain : group)
            lookups.push_back(queryDomainIp(domain, subnet)); // tasks start at once: the group runs together
        for (qsizetype i = 0; i < group.size(); ++i) {
            std::optional<QString> address;
            try {
                // Awaited in list order, so index i pairs each answer with its domain however the
                // replies arrived. A failed lookup loses its own entry and the loop continues.
                address = co_await std::move(lookups[size_t(i)]);
            } catch (...) {
                address.reset();
            }
            if (address && !address->isEmpty())
                hosts.insert(group.at(i), *address);
        }
    }
    co_return hosts;
}
