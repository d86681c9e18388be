#include "common/profile/yaml_writer.h"

#include "yaml_readback.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>


#include <random>
#include <regex>

namespace {

Json parseJson(const char *text) { return Json::parse(text); }

TEST(YamlWriter, GoldenDocumentIsByteExact)
{
    const Json doc = parseJson(R"({
      "mixed-port": 7892,
      "allow-lan": false,
      "ratio": 1.0,
      "small": 0.25,
      "nothing": null,
      "empty-text": "",
      "empty-map": {},
      "empty-list": [],
      "proxies": [
        {"name": "HK 01", "type": "ss", "port": 443, "udp": true},
        {"name": "say \"hi\" \\ there", "plugin-opts": {"mode": "websocket"}}
      ],
      "nested": [["a", "b"], [], {}],
      "hosts": {"+.lan": "10.0.0.1", "geosite:cn": ["1.1.1.1", "8.8.8.8"], "true": "x", "0x1F": "y", "": "z", "*.local": "w"},
      "script": "line one\nline two\n",
      "note": "first\nsecond",
      "padded": "\n  starts blank",
      "ctrl": "a\tb\u0001c\u007f\u2028\ufeff"
    })");
    const std::string expected = R"(mixed-port: 7892
allow-lan: false
ratio: 1.0
small: 0.25
nothing: null
empty-text: ""
empty-map: {}
empty-list: []
proxies:
  - name: "HK 01"
    type: "ss"
    port: 443
    udp: true
  - name: "say \"hi\" \\ there"
    plugin-opts:
      mode: "websocket"
nested:
  - - "a"
    - "b"
  - []
  - {}
hosts:
  +.lan: "10.0.0.1"
  geosite:cn:
    - "1.1.1.1"
    - "8.8.8.8"
  "true": "x"
  "0x1F": "y"
  "": "z"
  "*.local": "w"
script: |
  line one
  line two
note: |-
  first
  second
padded: "\n  starts blank"
ctrl: "a\tb\x01c\x7F\u2028\uFEFF"
)";
    const std::string yaml = Yaml::encodeUtf8(doc);
    EXPECT_EQ(yaml, expected);
    EXPECT_EQ(Yaml::encodeUtf8(doc), yaml) << "output must be stable";
    EXPECT_EQ(yamltest::readBack(yaml), doc);
}

TEST(YamlWriter, ScalarsAtTopLevel)
{
    EXPECT_EQ(Yaml::encodeUtf8(Json::object()), "{}\n");
    EXPECT_EQ(Yaml::encodeUtf8(Json::array()), "[]\n");
    EXPECT_EQ(Yaml::encodeUtf8(Json("")), "\"\"\n");
    EXPECT_EQ(Yaml::encodeUtf8(Json(nullptr)), "null\n");
    EXPECT_EQ(Yaml::encodeUtf8(Json(-12)), "-12\n");
    // A top-level multi-line text has no parent to indent under: quoted.
    EXPECT_EQ(Yaml::encodeUtf8(Json("a\nb")), "\"a\\nb\"\n");
}

// Long texts are scanned sixteen bytes at a time: escapes on either side of
// that step, and ASCII escapes before and after the first multi-byte
// character, come out as they do one byte at a time.
TEST(YamlWriter, QuotedTextsEscapeAcrossScanSteps)
{
    const std::string sixteen = "0123456789abcdef";
    const struct {
        std::string text;
        std::string written;
    } cases[] = {
        {sixteen + sixteen + "xyz", "\"" + sixteen + sixteen + "xyz\""},
        {"0123456789abcde\"x", "\"0123456789abcde\\\"x\""},
        {sixteen + "\x7f", "\"" + sixteen + "\\x7F\""},
        {sixteen + "\\" + sixteen + "\x01" + "z", "\"" + sixteen + "\\\\" + sixteen + "\\x01z\""},
        {sixteen + "g\xE2\x80\xA8h\"\t", "\"" + sixteen + "g\\u2028h\\\"\\t\""},
        {"\"" + sixteen + "\xC3\xA9\\" + sixteen + "\x1b\xC3", "\"\\\"" + sixteen + "\xC3\xA9\\\\" + sixteen + "\\e\xEF\xBF\xBD\""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Yaml::encodeUtf8(Json(c.text)), c.written + "\n") << c.text;
        EXPECT_EQ(Yaml::encodeUtf8(Json{{c.text, 1}}), c.written + ": 1\n") << c.text;
    }
}

TEST(YamlWriter, KeysThatWouldChangeTypeAreQuoted)
{
    for (const char *key : {"true", "False", "NULL", "~", "yes", "Off", "0x1F", "0o17", "1e3", "-1", "+12", "3.5", ".5",
                            ".inf", "-.INF", ".NaN", "2024-01-01", "1:20", "<<", "=", "-", "?", ":", "- a", "? a",
                            "a: b", "a #b", "a:", " lead", "trail ", "!tag", "&anchor", "*alias", "%dir", "@at", "`tick",
                            "|", ">", "#", "'q", "\"q", "[a", "{a", "a,b", "line\nfeed", "cr\rhere", "tab\there", ""}) {
        EXPECT_TRUE(Yaml::keyNeedsQuoting(key)) << key;
        Json doc = Json::object();
        doc[key] = 1;
        EXPECT_EQ(yamltest::readBack(Yaml::encodeUtf8(doc)), doc) << key;
    }
    for (const char *key : {"mixed-port", "geosite:cn", "+.lan", "a#b", "http://x/y", "中文", "dns", "nameserver-policy",
                            "truex", "nullable", "x1", "a-b"})
        EXPECT_FALSE(Yaml::keyNeedsQuoting(key)) << key;
}

// Keys a reader would refuse or misread as they stand: longer than the 1024
// characters of a simple key (written as "? key" / ": value", at the top,
// nested, in a list, with a container or a scalar value), and keys at the
// start of a line that look like document markers.
TEST(YamlWriter, LongKeysAndDocumentMarkerKeysReadBack)
{
    const std::string longPlain(1100, 'k');
    const std::string longQuoted = "true" + std::string(1030, ' ') + "x";
    const std::string atLimit(1024, 'a');
    const Json doc = {{longPlain, 1},
                      {"... ", "dots"},
                      {"...", 2},
                      {"--- ", "dashes"},
                      {"---", {{"... x", 3}}},
                      {atLimit, "at the limit"},
                      {"nested", {{longQuoted, {{"a", 1}, {"b", {1, 2}}}}, {"after", true}}},
                      {"list", {{{longPlain, "in a list"}, {"next", Json::array({"x"})}}, {{longPlain, Json::object()}}}}};
    const std::string yaml = Yaml::encodeUtf8(doc);
    EXPECT_EQ(yamltest::readBack(yaml), doc) << yaml.substr(0, 400);
    EXPECT_NE(yaml.find("? " + longPlain + "\n: 1\n"), std::string::npos);
    EXPECT_NE(yaml.find("\n" + atLimit + ": \"at the limit\""), std::string::npos) << "a key of 1024 stays simple";
    EXPECT_TRUE(Yaml::keyNeedsQuoting("..."));
    EXPECT_TRUE(Yaml::keyNeedsQuoting("... a"));
    EXPECT_TRUE(Yaml::keyNeedsQuoting("--- a"));
    EXPECT_FALSE(Yaml::keyNeedsQuoting("a..."));
}

// Floats keep a decimal point, so readers of either YAML version take them
// for floats; an exponent without one ("1e+300") is an integer-looking text
// to YAML 1.1 readers.
TEST(YamlWriter, FloatsAreWrittenWithADecimalPoint)
{
    const std::regex yaml11Float(R"(^[-+]?([0-9][0-9_]*)?\.[0-9.]*([eE][-+][0-9]+)?$)");
    for (const double d : {1e300, -1e300, 1e-300, 5e-324, 1.7976931348623157e308, 1e21, 1e-7, 2.5e-5, 100.0, 0.1, -0.0, 123456.789}) {
        const Json doc = {{"v", d}, {"list", {d}}};
        const std::string yaml = Yaml::encodeUtf8(doc);
        const std::string value = yaml.substr(3, yaml.find('\n') - 3);
        EXPECT_TRUE(std::regex_match(value, yaml11Float)) << value;
        const Json back = yamltest::readBack(yaml);
        ASSERT_TRUE(back["v"].is_number_float()) << value;
        EXPECT_EQ(back["v"].get<double>(), d) << value;
        EXPECT_EQ(back["list"][0].get<double>(), d) << value;
    }
    EXPECT_EQ(Yaml::encodeUtf8(Json({{"v", 1e300}})), "v: 1.0e+300\n");
}

TEST(YamlWriter, InvalidUtf8BecomesReplacementCharacter)
{
    const Json doc = {{"k", std::string("a\xC3\x28z")}};
    const std::string yaml = Yaml::encodeUtf8(doc);
    EXPECT_EQ(yaml, "k: \"a\xEF\xBF\xBD(z\"\n");
    EXPECT_EQ(yamltest::readBack(yaml), Json({{"k", "a\xEF\xBF\xBD(z"}}));
}

// Hostile fragments: quotes, line breaks, colons, hashes, blanks, control
// characters, YAML keywords and indicators, non-ASCII.
const std::vector<std::string> &fragments()
{
    static const std::vector<std::string> list = {
        "\"", "'", "\n", "\r", "\r\n", ":", ": ", "#", " #", " ", "  ", "\t", "\\", "\\n", "\x01", "\x1b", "\x7f",
        "\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xEF\xBB\xBF", "\xC2\xA0", "true", "NULL", "no", "0x1F", "1e3",
        ".inf", "-", "- ", "? ", "&a", "*b", "!t", "|", ">", "%", "@", "`", "{", "}", "[", "]", ",", "---", "...",
        "\n\n", "\n ", " \n", "中文", "😀", "a", "b", "0", "7", ".", "~", "<<", "\xEF\xBF\xBD", "\xEF\xBF\xBE"};
    return list;
}

std::string randomText(std::mt19937 &rng)
{
    std::uniform_int_distribution<int> count(0, 6);
    std::uniform_int_distribution<size_t> pick(0, fragments().size() - 1);
    std::string s;
    for (int n = count(rng); n > 0; --n)
        s += fragments()[pick(rng)];
    return s;
}

Json randomValue(std::mt19937 &rng, int depth)
{
    std::uniform_int_distribution<int> kind(0, depth > 0 ? 9 : 6);
    switch (kind(rng)) {
    case 0: return nullptr;
    case 1: return std::uniform_int_distribution<int>(0, 1)(rng) == 1;
    case 2: return std::uniform_int_distribution<std::int64_t>(INT64_MIN, INT64_MAX)(rng);
    case 3: return std::uniform_real_distribution<double>(-1e6, 1e6)(rng);
    case 4:
    case 5:
    case 6: return randomText(rng);
    case 7:
    case 8: {
        Json object = Json::object();
        for (int n = std::uniform_int_distribution<int>(0, 4)(rng); n > 0; --n)
            object[randomText(rng)] = randomValue(rng, depth - 1);
        return object;
    }
    default: {
        Json array = Json::array();
        for (int n = std::uniform_int_distribution<int>(0, 4)(rng); n > 0; --n)
            array.push_back(randomValue(rng, depth - 1));
        return array;
    }
    }
}

TEST(YamlWriter, HostileDocumentsReadBackUnchanged)
{
    std::mt19937 rng(20240601);
    for (int round = 0; round < 3000; ++round) {
        Json doc = Json::object();
        for (int n = std::uniform_int_distribution<int>(1, 5)(rng); n > 0; --n)
            doc[randomText(rng)] = randomValue(rng, 3);
        const std::string yaml = Yaml::encodeUtf8(doc);
        Json back;
        try {
            back = yamltest::readBack(yaml);
        } catch (const std::exception &e) {
            FAIL() << "unreadable YAML (" << e.what() << "):\n" << yaml << "\nfrom " << doc.dump();
        }
        ASSERT_EQ(back, doc) << yaml << "\nfrom " << doc.dump();
    }
}

TEST(YamlWriter, EveryFragmentPairAsKeyAndValue)
{
    for (const auto &a : fragments()) {
        for (const auto &b : fragments()) {
            const std::string text = a + b;
            const Json doc = {{text, text}, {"list", {text, {{"k", text}}}}};
            const std::string yaml = Yaml::encodeUtf8(doc);
            Json back;
            try {
                back = yamltest::readBack(yaml);
            } catch (const std::exception &e) {
                FAIL() << "unreadable YAML (" << e.what() << "):\n" << yaml;
            }
            ASSERT_EQ(back, doc) << yaml;
        }
    }
}

// The releasing writer frees the document as it writes and hands its text
// over in blocks; its bytes are the plain writer's, for random hostile
// documents, a large one spanning many blocks (long keys, multi-line texts,
// binary values) and bare scalars.
TEST(YamlWriter, ReleasingWriterWritesTheSameBytes)
{
    std::vector<Json> docs = {Json(), Json(7), Json("a\nb"), Json::object(), Json::array(),
                              Json::binary({1, 2, 255})};
    std::mt19937 rng(20261217);
    for (int round = 0; round < 500; ++round) {
        Json doc = Json::object();
        for (int n = std::uniform_int_distribution<int>(1, 5)(rng); n > 0; --n)
            doc[randomText(rng)] = randomValue(rng, 3);
        docs.push_back(std::move(doc));
    }
    Json large = Json::object();
    Json proxies = Json::array();
    for (int i = 0; i < 2000; ++i)
        proxies.push_back({{"name", "Node " + std::to_string(i) + " | \"x\""}, {"port", i}, {"udp", i % 2 == 0},
                           {"note", "line one\nline " + std::to_string(i) + "\n"}, {"raw", Json::binary({7, 8})},
                           {std::string(1100, 'k'), 1.5}, {"fragments", randomValue(rng, 2)}});
    large["proxies"] = std::move(proxies);
    large["rules"] = Json::array();
    for (int i = 0; i < 20000; ++i)
        large["rules"].push_back("DOMAIN-SUFFIX,host" + std::to_string(i) + ".example,DIRECT");
    docs.push_back(std::move(large));

    // Every other document (the large last one among them) is also hashed
    // as it is written: the digest is the one of the whole text, whatever
    // the number of blocks.
    for (std::size_t i = 0; i < docs.size(); ++i) {
        const std::string expected = Yaml::encodeUtf8(docs[i]);
        QByteArray md5;
        const QByteArray got = Yaml::encodeUtf8Releasing(std::move(docs[i]), i % 2 == 0 ? &md5 : nullptr);
        ASSERT_EQ(std::string(got.constData(), std::size_t(got.size())), expected);
        if (i % 2 == 0)
            ASSERT_EQ(md5.toHex(), QCryptographicHash::hash(got, QCryptographicHash::Md5).toHex()) << i;
    }
}

// The digest taken beside the writing passes between the worker and the
// joining thread wherever the worker happens to be (not started, asleep, on
// a block, ahead): repeated over texts of one to many blocks, every digest
// is the one of the whole text.
TEST(YamlWriter, DigestBesideTheWritingIsTheWholeTextsAtEverySize)
{
    for (const int rules : {10, 1'500, 3'000, 5'000, 12'000, 60'000}) {
        Json doc = Json::object();
        doc["rules"] = Json::array();
        for (int i = 0; i < rules; ++i)
            doc["rules"].push_back("DOMAIN-SUFFIX,host" + std::to_string(i) + ".example,DIRECT");
        const std::string expected = Yaml::encodeUtf8(doc);
        const QByteArray expectedMd5 =
            QCryptographicHash::hash(QByteArrayView(expected.data(), qsizetype(expected.size())), QCryptographicHash::Md5);
        for (int round = 0; round < 20; ++round) {
            QByteArray md5;
            const QByteArray got = Yaml::encodeUtf8Releasing(Json(doc), &md5);
            ASSERT_EQ(got.size(), qsizetype(expected.size())) << rules;
            ASSERT_EQ(md5.toHex(), expectedMd5.toHex()) << rules << " rules, round " << round;
        }
    }
}

TEST(YamlWriter, EncodeTaskRunsOnWorker)
{
    EXPECT_EQ(QCoro::waitFor(encodeYamlTask(Json{{"a", {1, 2}}})), QStringLiteral("a:\n  - 1\n  - 2\n"));
}

} // namespace
