// The final core configuration build on a large generated profile: 10,000
// proxies, 300 groups, 50,000 rules. The whole build (read the profile JSON as
// the core hands it over, overwrite, YAML, MD5) is measured next to its floor,
// libyaml merely reading the same YAML, and next to yaml-cpp's own emitter
// writing the same document, so the figures read as ratios. The build is also
// run at 1k, 10k and 50k proxies and reported in ms per MB of YAML, and its
// peak memory is measured against the size of the profile JSON.
//
// Before anything runs, the output of the build at every size is checked
// against its recorded MD5: the build must write the same bytes.

#include "bench_support.h"
#include "common/profile/make_real_profile.h"
#include "common/profile/yaml_writer.h"
#include "core/core_message_codec.h"

#include <benchmark/benchmark.h>
#include <yaml-cpp/yaml.h>

#include <yaml.h>

#include <QCryptographicHash>
#include <QTemporaryDir>

#include <malloc.h>
#include <sys/resource.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>

namespace {

constexpr int kProxies = 10'000;
constexpr int kGroups = 300;
constexpr int kRules = 50'000;
constexpr int kMembersPerGroup = 100;

// The MD5 of the build's YAML for each generated size, recorded before the
// build was tuned; a tuned build writes the same bytes.
const std::map<int, std::string> kGoldenMd5 = {
    {1'000, "2d12826337ff93e59f95b80c52d46607"},
    {10'000, "252e9a0881e1f3c3ba84b0f0caba4199"},
    {50'000, "7a00bc86199c4eba1732ac6b237f6427"},
};

double peakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

std::string proxyName(int i) { return "Node " + std::to_string(i) + " | HK \"fast\""; }

// A profile of the given number of proxies; groups and rules scale with it
// (300 groups and 50,000 rules at 10,000 proxies).
Json generateProfile(int kProxies = ::kProxies)
{
    const int kGroups = std::max(1, ::kGroups * kProxies / ::kProxies);
    const int kRules = ::kRules * kProxies / ::kProxies;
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

const std::string &profileJsonText(int proxies = kProxies)
{
    static std::map<int, std::string> texts;
    auto it = texts.find(proxies);
    if (it == texts.end())
        it = texts.emplace(proxies, generateProfile(proxies).dump()).first;
    return it->second;
}

// The profile read as the app reads the core's answer (parseCoreMessage; the
// answer is the configuration in a message of the core).
Json readProfile(const std::string &text) { return parseCoreMessage(QByteArrayView(text.data(), qsizetype(text.size()))); }

using benchutil::resetPeakRss;
using benchutil::statusBytes;

// The provider cache paths of the output name the profiles folder; a fixed
// folder that does not exist keeps the output the same from run to run (the
// build only reads there).
const QString kProfilesPath = QStringLiteral("/nonexistent/dravik-bench/profiles");

MakeRealProfileInput inputFor(Json config, const QString & = {})
{
    MakeRealProfileInput input;
    input.profilesPath = kProfilesPath;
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

QByteArray utf8(const QString &text) { return text.toUtf8(); }
[[maybe_unused]] QByteArray utf8(const QByteArray &bytes) { return bytes; }

// The built YAML at a generated size, as the floor reads it.
const QByteArray &builtYaml(int proxies = kProxies)
{
    static std::map<int, QByteArray> texts;
    auto it = texts.find(proxies);
    if (it == texts.end()) {
        QTemporaryDir dir;
        it = texts.emplace(proxies, utf8(makeRealProfile(inputFor(Json::parse(profileJsonText(proxies)), dir.path())).yaml))
                 .first;
    }
    return it->second;
}

// libyaml reading text: every event, no document. Returns the number of
// events, or -1 when libyaml cannot read it.
long libyamlEvents(const QByteArray &yaml)
{
    yaml_parser_t parser;
    yaml_parser_initialize(&parser);
    yaml_parser_set_input_string(&parser, reinterpret_cast<const unsigned char *>(yaml.constData()),
                                 static_cast<size_t>(yaml.size()));
    long events = 0;
    bool done = false;
    while (!done) {
        yaml_event_t event;
        if (!yaml_parser_parse(&parser, &event)) {
            events = -1;
            break;
        }
        done = event.type == YAML_STREAM_END_EVENT;
        ++events;
        yaml_event_delete(&event);
    }
    yaml_parser_delete(&parser);
    return events;
}

// One whole build as the app makes it: the profile JSON read, the
// configuration built and hashed. Returns the size of the YAML written.
std::size_t buildOnce(const std::string &text, const QString &dir)
{
    Json config = readProfile(text);
    RealProfile result = makeRealProfile(inputFor(std::move(config), dir));
    benchmark::DoNotOptimize(result.md5);
    return static_cast<std::size_t>(result.yaml.size());
}

using BenchClock = std::chrono::steady_clock;

double secondsSince(BenchClock::time_point start)
{
    return std::chrono::duration<double>(BenchClock::now() - start).count();
}

// The whole build, timed alone (manual time). After each build the floor,
// libyaml reading the same YAML, is timed too, so the two are taken in the
// same seconds: on a shared machine the speed of a core drifts by half and
// more from one second to the next, and a build timed in one window against
// a floor timed in the next moved their ratio from 0.38x to 0.65x between
// runs. per_libyaml is the build's time over the floor's in this window.
void BM_WholeBuild(benchmark::State &state)
{
    QTemporaryDir dir;
    const std::string &text = profileJsonText();
    const QByteArray &floorYaml = builtYaml();
    std::size_t bytes = 0;
    double buildSeconds = 0;
    double floorSeconds = 0;
    long faults = 0;
    for (auto _ : state) {
        const long faultsBefore = minorFaults();
        const auto start = BenchClock::now();
        bytes = buildOnce(text, dir.path());
        const double seconds = secondsSince(start);
        faults += minorFaults() - faultsBefore;
        state.SetIterationTime(seconds);
        buildSeconds += seconds;
        const auto floorStart = BenchClock::now();
        if (libyamlEvents(floorYaml) < 0) {
            state.SkipWithError("libyaml could not read the build's YAML");
            return;
        }
        floorSeconds += secondsSince(floorStart);
    }
    const auto iterations = static_cast<double>(state.iterations());
    // Pages the system had to hand over again in each build: the memory the
    // build gives back once its text is written comes back as page faults.
    state.counters["page_faults"] = static_cast<double>(faults) / iterations;
    state.counters["yaml_chars"] = static_cast<double>(bytes);
    state.counters["peak_rss_MB"] = peakRssMb();
    state.counters["libyaml_ms"] = floorSeconds * 1e3 / iterations;
    state.counters["per_libyaml"] = buildSeconds / floorSeconds;
}

// Whole build at 1k, 10k and 50k proxies; ms_per_MB is per MB of YAML out.
void BM_BuildScaling(benchmark::State &state)
{
    const int proxies = static_cast<int>(state.range(0));
    QTemporaryDir dir;
    const std::string &text = profileJsonText(proxies);
    std::size_t bytes = 0;
    for (auto _ : state)
        bytes = buildOnce(text, dir.path());
    const double mb = static_cast<double>(bytes) / 1e6;
    state.counters["yaml_MB"] = mb;
    state.counters["json_MB"] = static_cast<double>(text.size()) / 1e6;
    // Rate of (MB / 1000) per second, inverted: milliseconds per MB.
    state.counters["ms_per_MB"] = benchmark::Counter(mb / 1000.0, benchmark::Counter::kIsIterationInvariantRate
                                                                      | benchmark::Counter::kInvert);
}

// The whole build at 1k, 10k and 50k proxies taken in the same seconds. The
// sizes timed in windows of their own (BM_BuildScaling) moved their spread
// from 1.02 to 1.27 between runs with the speed of the machine. Here each
// iteration is a round of the three sizes in turn, each a short run of
// builds of about the same amount of YAML (twenty of 1k, two of 10k, one of
// 50k). A run starts with one build that is not timed: the first build after
// a smaller one takes its larger pages from the system again (about 20,000
// faults at 50k), which repeated builds of one profile do not, and which the
// windows of their own spread over all their builds. ms_per_MB_<n> is ms per
// MB of YAML out, page_faults_<n> the faults of a timed build.
void BM_BuildScalingRounds(benchmark::State &state)
{
    QTemporaryDir dir;
    constexpr std::array<int, 3> kSizes = {1'000, 10'000, 50'000};
    constexpr std::array<int, 3> kTimedBuilds = {20, 2, 1};
    std::array<double, 3> seconds{};
    std::array<double, 3> megabytes{};
    std::array<long, 3> faults{};
    std::array<long, 3> builds{};
    const auto build = [&](std::size_t size) {
        return static_cast<double>(buildOnce(profileJsonText(kSizes[size]), dir.path())) / 1e6;
    };
    for (auto _ : state) {
        double roundSeconds = 0;
        for (std::size_t size = 0; size < kSizes.size(); ++size) {
            build(size);
            for (int i = 0; i < kTimedBuilds[size]; ++i) {
                const long faultsBefore = minorFaults();
                const auto start = BenchClock::now();
                megabytes[size] += build(size);
                const double took = secondsSince(start);
                faults[size] += minorFaults() - faultsBefore;
                seconds[size] += took;
                roundSeconds += took;
                ++builds[size];
            }
        }
        state.SetIterationTime(roundSeconds);
    }
    double fastest = 0;
    double slowest = 0;
    for (std::size_t size = 0; size < kSizes.size(); ++size) {
        const double perMb = seconds[size] * 1e3 / megabytes[size];
        state.counters["ms_per_MB_" + std::to_string(kSizes[size])] = perMb;
        state.counters["page_faults_" + std::to_string(kSizes[size])] =
            static_cast<double>(faults[size]) / static_cast<double>(builds[size]);
        fastest = size == 0 ? perMb : std::min(fastest, perMb);
        slowest = std::max(slowest, perMb);
    }
    state.counters["spread"] = slowest / fastest;
}

// Peak resident memory added by one whole build, against the JSON size.
void BM_BuildPeakMemory(benchmark::State &state)
{
    QTemporaryDir dir;
    const std::string &text = profileJsonText();
    double added = 0;
    for (auto _ : state) {
        malloc_trim(0);
        const qint64 before = statusBytes("VmRSS");
        if (!resetPeakRss()) {
            state.SkipWithError("cannot reset the peak RSS");
            return;
        }
        buildOnce(text, dir.path());
        const qint64 peak = statusBytes("VmHWM");
        added = static_cast<double>(peak > before ? peak - before : 0);
    }
    state.counters["json_MB"] = static_cast<double>(text.size()) / 1e6;
    state.counters["peak_added_MB"] = added / 1e6;
    state.counters["peak_per_json"] = added / static_cast<double>(text.size());
}

// Peak resident memory added by reading the profile alone (the document the
// build starts from), against the JSON size.
void BM_ReadPeakMemory(benchmark::State &state)
{
    const std::string &text = profileJsonText();
    double added = 0;
    for (auto _ : state) {
        malloc_trim(0);
        const qint64 before = statusBytes("VmRSS");
        if (!resetPeakRss()) {
            state.SkipWithError("cannot reset the peak RSS");
            return;
        }
        {
            Json config = readProfile(text);
            benchmark::DoNotOptimize(config);
        }
        const qint64 peak = statusBytes("VmHWM");
        added = static_cast<double>(peak > before ? peak - before : 0);
    }
    state.counters["peak_added_MB"] = added / 1e6;
    state.counters["peak_per_json"] = added / static_cast<double>(text.size());
}

// The floor: libyaml reading the built YAML (every event, no document).
void BM_LibyamlRead(benchmark::State &state)
{
    const QByteArray &yaml = builtYaml();
    long events = 0;
    for (auto _ : state) {
        events = libyamlEvents(yaml);
        if (events < 0) {
            state.SkipWithError("libyaml could not read the build's YAML");
            break;
        }
    }
    state.counters["events"] = static_cast<double>(events);
    state.counters["yaml_MB"] = static_cast<double>(yaml.size()) / 1e6;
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

void BM_ReadProfileAsApp(benchmark::State &state)
{
    const std::string &text = profileJsonText();
    for (auto _ : state) {
        Json config = readProfile(text);
        benchmark::DoNotOptimize(config);
    }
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

BENCHMARK(BM_BuildPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ReadPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_WholeBuild)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);
BENCHMARK(BM_LibyamlRead)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BuildScalingRounds)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(4.0);
BENCHMARK(BM_BuildScaling)->Arg(1'000)->Arg(10'000)->Arg(50'000)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ReadProfileJson)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ReadProfileAsApp)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_OverwriteOnly)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_OwnYamlWriter)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_YamlCppEmitter)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Md5OfOutput)->Unit(benchmark::kMillisecond)->MinTime(1.0);

namespace {

// Builds every generated size once and compares the MD5 of its YAML with the
// recorded one. Returns false on any difference.
bool outputMatchesGolden()
{
    QTemporaryDir dir;
    bool same = true;
    for (const auto &[proxies, golden] : kGoldenMd5) {
        // Read by the library's reader and by the app's.
        for (const bool asApp : {false, true}) {
            const std::string &text = profileJsonText(proxies);
            const RealProfile built = makeRealProfile(inputFor(asApp ? readProfile(text) : Json::parse(text), dir.path()));
            const std::string md5 = built.md5.toStdString();
            const bool ok = md5 == golden;
            std::printf("golden digest %6d proxies (%s read): %s %s\n", proxies, asApp ? "app" : "library", md5.c_str(),
                        ok ? "same" : "DIFFERENT");
            same = same && ok;
        }
    }
    return same;
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (!outputMatchesGolden()) {
        std::fprintf(stderr, "the build's output differs from the recorded digest\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
