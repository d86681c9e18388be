// How the core's "getProxies" answer becomes the group list's input: the
// checks are those of the ProxiesData record, the proxies object is taken
// over as sent.

#include "core/core_handler.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// The outcome of a reading as one line: the error's text, or the input.
QString outcomeOf(const std::function<ProxiesDataInput()> &read)
{
    try {
        const ProxiesDataInput input = read();
        return QString::fromStdString(input.proxies.dump()) + QStringLiteral(" | ") + input.all.join(QLatin1Char(','));
    } catch (const std::exception &e) {
        return QStringLiteral("throws ") + QString::fromUtf8(e.what());
    }
}

// What the record reader makes of the same answer, written back as the
// input it replaces was.
ProxiesDataInput throughRecord(const Json &answer)
{
    const Json value = core_answers::expect(answer, Json::value_t::object, CoreMethod::getProxies);
    const ProxiesData data = value.is_null() ? ProxiesData{} : ProxiesData::fromJson(value);
    return {rec::Codec<OrderedMap<Json>>::write(data.proxies), data.all};
}

TEST(ProxiesAnswer, ReadsAndFailsAsTheRecordReader)
{
    const char *answers[] = {
        "null",
        "[]",
        "\"text\"",
        "{}",
        R"({"all": []})",
        R"({"proxies": null, "all": []})",
        R"({"proxies": [], "all": []})",
        R"({"proxies": {}})",
        R"({"proxies": {}, "all": null})",
        R"({"proxies": {}, "all": {}})",
        R"({"proxies": {}, "all": ["a", 1]})",
        R"({"proxies": {}, "all": []})",
        R"({"proxies": {"b": {"name": "b", "type": "Http"}, "a": {"name": "a"}, "G": {"all": ["b", "a"]}},
            "all": ["G", "b"], "extra": 1})",
        R"({"proxies": {"Ünï 🇯🇵": {"name": "Ünï 🇯🇵", "type": "Vmess"}}, "all": ["Ünï 🇯🇵"]})",
    };
    for (const char *text : answers) {
        SCOPED_TRACE(text);
        const Json answer = Json::parse(text);
        const QString expected = outcomeOf([&] { return throughRecord(answer); });
        EXPECT_EQ(outcomeOf([&] { return core_answers::proxiesInput(answer); }), expected);
    }
}

TEST(ProxiesAnswer, KeepsTheCoresOrderOfProxies)
{
    const ProxiesDataInput input = core_answers::proxiesInput(
        Json::parse(R"({"proxies": {"z": {"name": "z"}, "a": {"name": "a"}, "m": {"name": "m"}}, "all": ["m"]})"));
    QStringList keys;
    for (auto it = input.proxies.begin(); it != input.proxies.end(); ++it)
        keys.append(QString::fromStdString(it.key()));
    EXPECT_EQ(keys, (QStringList{"z", "a", "m"}));
    EXPECT_EQ(input.all, (QStringList{"m"}));
}

} // namespace
