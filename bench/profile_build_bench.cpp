// The final core configuration build on a large generated profile: 10,000
// proxies, 300 groups, 50,000 rules. The whole build (read the profile JSON as
// the core hands it over, overwrite, YAML, MD5) is measured next to
// yaml-cpp's own emitter writing the same document and an MD5 of the output,
// so the figures read as ratios. Peak memory is the process's maximum RSS.

#include "common/make_real_profile.h"
#include "common/yaml_writer.h"

#include <benchmark/benchmark.h>
#include <yaml-cpp/yaml.h>

#include <QCryptographicHash>
#include <QTemporaryDir>

#include <sys/resource.h>

namespace {

constexpr int kProxies = 10'000;
constexpr int kGroups = 300;
constexpr int kRules = 50'000;
constexpr int kMembersPerGroup = 100;

double peakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

std::string proxyName(int i) { return "Node " + std::to_string(i) + " | HK \"fast\""; }

Json generateProfile()
{
    Json config = Json::object();
    config["mixed-port"] = 7890;
    config["mode"] = "rule";
    config["log-level"] = "info";
    config["dns"] = {{"enable", true}, {"nameserver", {"https://dns.example/dns-query", "tls://1.1.1.1"}}};
    Json proxies = Json::array();
    for (int i = 0; i < kProxies; ++i) {
        proxies.push_back({{"name", proxyName(i)},
                           {"type", i % 2 ? "ss" : "vmess"},
                           {"server", "s" + std::to_string(i) + ".example.net"},
                           {"port", 443 + i % 1000},
                           {"cipher", "aes-128-gcm"},
                           {"password", "pw-" + std::to_string(i * 7919)},
                           {"udp", true},
                           {"plugin-opts", {{"mode", "websocket"}, {"path", "/ws?ed=2048"}, {"host", "cdn.example"}}}});
    }
    config["proxies"] = std::move(proxies);
    config["proxy-providers"] = {{"extra", {{"type", "http"}, {"url", "https://p.example/sub"}, {"interval", 3600}}}};
    Json groups = Json::array();
    for (int g = 0; g < kGroups; ++g) {
        Json members = Json::array();
        for (int m = 0; m < kMembersPerGroup; ++m)
            members.push_back(proxyName((g * 37 + m * 101) % kProxies));
        groups.push_back({{"name", "Group " + std::to_string(g)},
                          {"type", g % 3 ? "select" : "url-test"},
                          {"url", "https://t.example/generate_204"},
                          {"interval", 300},
                          {"proxies", std::move(members)}});
    }
    config["proxy-groups"] = std::move(groups);
    Json rules = Json::array();
    for (int r = 0; r < kRules - 1; ++r)
        rules.push_back("DOMAIN-SUFFIX,site" + std::to_string(r) + ".example,Group " + std::to_string(r % kGroups));
    rules.push_back("MATCH,Group 0");
    config["rules"] = std::move(rules);
    return config;
}

const std::string &profileJsonText()
{
    static const std::string text = generateProfile().dump();
    return text;
}

MakeRealProfileInput inputFor(Json config, const QString &profilesPath)
{
    MakeRealProfileInput input;
    input.profilesPath = profilesPath;
    input.profileId = 1;
    input.rawConfig = std::move(config);
    input.defaultUA = QStringLiteral("bench/1.0");
    input.addedRules = {Rule::parse(QStringLiteral("DOMAIN,ads.example,REJECT"), 1),
                        Rule::parse(QStringLiteral("GEOIP,CN,MATCH"), 2)};
    input.appendSystemDns = true;
    return input;
}

YAML::Node toNode(const Json &value)
{
    switch (value.type()) {
    case Json::value_t::object: {
        YAML::Node node(YAML::NodeType::Map);
        for (auto it = value.begin(); it != value.end(); ++it)
            node[it.key()] = toNode(it.value());
        return node;
    }
    case Json::value_t::array: {
        YAML::Node node(YAML::NodeType::Sequence);
        for (const Json &item : value)
            node.push_back(toNode(item));
        return node;
    }
    case Json::value_t::string: return YAML::Node(value.get<std::string>());
    case Json::value_t::boolean: return YAML::Node(value.get<bool>());
    case Json::value_t::number_integer: return YAML::Node(value.get<std::int64_t>());
    case Json::value_t::number_unsigned: return YAML::Node(value.get<std::uint64_t>());
    case Json::value_t::number_float: return YAML::Node(value.get<double>());
    default: return YAML::Node(YAML::NodeType::Null);
    }
}

// The built document, for the comparisons.
const Json &builtDocument()
{
    static const Json doc = [] {
        QTemporaryDir dir;
        return buildRealProfileConfig(inputFor(Json::parse(profileJsonText()), dir.path()));
    }();
    return doc;
}

void BM_WholeBuild(benchmark::State &state)
{
    QTemporaryDir dir;
    const std::string &text = profileJsonText();
    std::size_t bytes = 0;
    for (auto _ : state) {
        Json config = Json::parse(text); // read
        RealProfile result = makeRealProfile(inputFor(std::move(config), dir.path()));
        bytes = static_cast<std::size_t>(result.yaml.size());
        benchmark::DoNotOptimize(result.md5);
    }
    state.counters["yaml_chars"] = static_cast<double>(bytes);
    state.counters["peak_rss_MB"] = peakRssMb();
}

// The parts of the whole build, to see where its time goes.
void BM_ReadProfileJson(benchmark::State &state)
{
    const std::string &text = profileJsonText();
    for (auto _ : state) {
        Json config = Json::parse(text);
        benchmark::DoNotOptimize(config.size());
    }
    state.counters["json_bytes"] = static_cast<double>(text.size());
}

void BM_OverwriteOnly(benchmark::State &state)
{
    QTemporaryDir dir;
    const Json parsed = Json::parse(profileJsonText());
    for (auto _ : state) {
        state.PauseTiming();
        Json copy = parsed;
        state.ResumeTiming();
        Json built = buildRealProfileConfig(inputFor(std::move(copy), dir.path()));
        benchmark::DoNotOptimize(built.size());
        state.PauseTiming();
        built = Json();
        state.ResumeTiming();
    }
}

void BM_OwnYamlWriter(benchmark::State &state)
{
    const Json &doc = builtDocument();
    for (auto _ : state) {
        std::string yaml = Yaml::encodeUtf8(doc);
        benchmark::DoNotOptimize(yaml.data());
    }
}

void BM_YamlCppEmitter(benchmark::State &state)
{
    const YAML::Node node = toNode(builtDocument());
    for (auto _ : state) {
        YAML::Emitter out;
        out << node;
        benchmark::DoNotOptimize(out.c_str());
    }
}

void BM_Md5OfOutput(benchmark::State &state)
{
    const std::string yaml = Yaml::encodeUtf8(builtDocument());
    for (auto _ : state) {
        QByteArray digest = QCryptographicHash::hash(QByteArrayView(yaml.data(), static_cast<qsizetype>(yaml.size())),
                                                      QCryptographicHash::Md5);
        benchmark::DoNotOptimize(digest.data());
    }
    state.counters["bytes"] = static_cast<double>(yaml.size());
}

} // namespace

BENCHMARK(BM_WholeBuild)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ReadProfileJson)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_OverwriteOnly)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_OwnYamlWriter)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_YamlCppEmitter)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Md5OfOutput)->Unit(benchmark::kMillisecond)->MinTime(1.0);

BENCHMARK_MAIN();
