// The payload codec of published configurations and the second dialect's
// envelope readers and helpers.
#include "common/panel/oss_config_codec.h"
#include "common/panel/ppanel_adapters.h"

#include <gtest/gtest.h>

using namespace OssConfigCodec;
namespace pa = PpanelAdapters;

namespace {

// The shared sample has a host list, so a decoded map can be checked by content as well as by
// presence.
const QString kCodecConfig = QStringLiteral(R"({"hosts":["panel.example"],"type":"v2board"})");

Json j(const char *text) { return json::parse(QByteArray(text)); }

} // namespace

// Each accepted wrapping has to lead back to the same object. The rejected rows cover a wrong
// top-level type, an empty text and damaged encodings.
TEST(OssPayloadCodec, FormsTable)
{
    // The break goes in after the tenth character, inside the Base64 text, so trimming the ends
    // would not be enough to read it.
    QString wrapped = QString::fromLatin1(kCodecConfig.toUtf8().toBase64());
    wrapped.insert(10, QStringLiteral("\n  ")); // broken over lines
    // A row holds the label printed on failure, the payload and whether parsing should give a map.
    // The row without padding uses {"a":1}: 7 bytes encode to 12 characters ending in two equals
    // signs, and removing them leaves 10.
    const struct {
        const char *name;
        QString payload;
        bool accepted;
    } cases[] = {
        {"plain with blanks", QStringLiteral("  \n") + kCodecConfig + QStringLiteral("\n "), true},
        {"base64 over lines", wrapped, true},
        {"url-safe base64", QString::fromLatin1(kCodecConfig.toUtf8().toBase64(QByteArray::Base64UrlEncoding)), true},
        {"aes, double padding", encodeOssPayloadAes(kCodecConfig), true},
        {"aes with blanks", QStringLiteral(" ") + encodeOssPayloadAes(kCodecConfig) + QStringLiteral("\n"), true},
        {"aes, single padding", encodeOssPayloadAes(kCodecConfig, true), false},
        {"base64 without its padding", QString::fromLatin1(QByteArray("{\"a\":1}").toBase64()).remove(QLatin1Char('=')), false},
        {"a JSON list", QStringLiteral("[1,2]"), false},
        {"blank", QStringLiteral("   "), false},
        {"garbage", QStringLiteral("%%% not a payload"), false},
        {"base64 of broken utf-8", QString::fromLatin1(QByteArray("{\"a\":\"\xff\"}").toBase64()), false},
    };
    // EXPECT is used instead of ASSERT, so one failing row does not hide the results of those
    // after it.
    for (const auto &c : cases) {
        const auto map = parseOssRemoteJson(c.payload);
        EXPECT_EQ(map.has_value(), c.accepted) << c.name;
        // The map is tested again before it is read: EXPECT_EQ lets the loop go on after a
        // mismatch, and an empty optional must not be dereferenced.
        if (map && c.accepted && QString::fromLatin1(c.name) != QLatin1String("base64 without its padding"))
            EXPECT_EQ((*map)["hosts"][0], "panel.example") << c.name;
    }
    // A Base64 text whose length is no multiple of 16 bytes skips the cipher.
    EXPECT_FALSE(tryDecryptOssAes(QString::fromLatin1(QByteArray("{\"a\":1}").toBase64())).has_value());
    // The 7 decoded bytes fill no cipher block, so the decoder falls back to the plain Base64
    // reading and returns the inner text.
    EXPECT_EQ(decodeOssRemotePayload(QString::fromLatin1(QByteArray("{\"a\":1}").toBase64())), QStringLiteral("{\"a\":1}"));
}

TEST(OssPayloadCodec, RawValues)
{
    // A value that is already an object is taken as it is, nesting included. A number or a list is
    // refused, while a string value is read as payload text.
    const auto object = parseOssRemoteJson(j(R"({"a": {"b": [1, {"c": 2}]}})"));
    ASSERT_TRUE(object);
    EXPECT_EQ((*object)["a"]["b"][1]["c"], 2);
    EXPECT_FALSE(parseOssRemoteJson(Json(5)).has_value());
    EXPECT_FALSE(parseOssRemoteJson(Json::array()).has_value());
    EXPECT_TRUE(parseOssRemoteJson(Json(kCodecConfig.toStdString())).has_value());
}

// The last byte gives the padding length n, and the last n bytes must all equal n. A violation
// gives nullopt, which is different from an empty result.
TEST(OssPayloadCodec, Pkcs7UnpadTable)
{
    EXPECT_FALSE(pkcs7Unpad(QByteArray()).has_value());
    // The explicit length 4 keeps the trailing zero byte, which a plain C string would lose. A
    // padding length of 0 is invalid.
    EXPECT_FALSE(pkcs7Unpad(QByteArray("abc\x00", 4)).has_value());
    // 17 is more than the 16 bytes of a block.
    EXPECT_FALSE(pkcs7Unpad(QByteArray("abc") + char(17)).has_value());
    // The last byte asks for three bytes of value 3, but the third from the end is 2.
    EXPECT_FALSE(pkcs7Unpad(QByteArray("ab\x02\x03\x03", 5)).has_value());
    // A padding length of 5 cannot fit into 2 bytes of input.
    EXPECT_FALSE(pkcs7Unpad(QByteArray("\x05\x05", 2)).has_value());
    // Five bytes are enough here: the input need not be a multiple of the block size.
    EXPECT_EQ(pkcs7Unpad(QByteArray("ab\x03\x03\x03", 5)), QByteArray("ab"));
    // A full block of padding is valid and leaves an empty array, so the optional must hold a
    // value.
    EXPECT_EQ(pkcs7Unpad(QByteArray(16, char(16))), QByteArray());
}

// A missing or null code counts as success, as do 0, 1 and 200. Numbers in text are trimmed and
// read, and fractions are cut off: 1.5 becomes 1 and passes, 2.5 becomes 2 and fails. Words fail,
// and so does true, although ni() reads true as 1.
TEST(SecondDialectEnvelope, IsOkEnvelopeTable)
{
    const struct {
        const char *body;
        bool ok;
    } cases[] = {{"{}", true},          {"{\"code\": null}", true}, {"{\"code\": \"200\"}", true},
                 {"{\"code\": 200.0}", true}, {"{\"code\": 1}", true},      {"{\"code\": 0}", true},
                 {"{\"code\": \" 200 \"}", true}, {"{\"code\": 1.5}", true}, {"{\"code\": 2.5}", false},
                 {"{\"code\": 401}", false}, {"{\"code\": \"success\"}", false}, {"{\"code\": true}", false},
                 {"{\"code\": \"ok\"}", false}, {"{\"code\": 40002}", false}};
    for (const auto &c : cases)
        EXPECT_EQ(pa::isOkEnvelope(j(c.body)), c.ok) << c.body;
}

TEST(SecondDialectEnvelope, FailureMessageAndListReaders)
{
    // A blank "message" does not hide "msg"; when both have text, "message" wins.
    EXPECT_EQ(pa::failureMessage(j(R"({"message": "  ", "msg": "bad token"})")), QStringLiteral("bad token"));
    EXPECT_EQ(pa::failureMessage(j(R"({"message": "first", "msg": "second"})")), QStringLiteral("first"));
    EXPECT_EQ(pa::failureMessage(j(R"({"msg": 42})")), QStringLiteral("42"));
    EXPECT_FALSE(pa::failureMessage(j(R"(["message"])")).has_value());
    EXPECT_FALSE(pa::failureMessage(j(R"({"code": 500})")).has_value());

    EXPECT_EQ(pa::listFromEnvelope(j(R"({"code": 200, "data": {"total": 2, "items": [{"id": 1}]}})")), j(R"([{"id": 1}])"));
    // The comparison with an empty array also requires a value: this answer counts as an empty
    // list, not as a missing one, and the rows of "objs" are not picked up.
    EXPECT_EQ(pa::listFromEnvelope(j(R"({"data": {"nums": [1, 2], "empty": [], "objs": [{"a": 1}]}})")), Json::array());
    // The key "list" takes precedence over "announcements", even though both hold objects.
    EXPECT_EQ(pa::listFromEnvelope(j(R"({"data": {"announcements": [{"a": 1}], "list": [{"b": 2}]}})")), j(R"([{"b": 2}])"));
    // A failing code is refused even when the data would be a usable list.
    EXPECT_FALSE(pa::listFromEnvelope(j(R"({"code": 500, "data": [{"a": 1}]})")).has_value());
    EXPECT_FALSE(pa::listFromEnvelope(j(R"({"data": "x"})")).has_value());

    EXPECT_EQ(pa::mapFromEnvelope(j(R"({"code": 0, "data": {"a": 1}})")), j(R"({"a": 1})"));
    EXPECT_FALSE(pa::mapFromEnvelope(j(R"({"code": 40004, "data": {"a": 1}})")).has_value());
    EXPECT_FALSE(pa::mapFromEnvelope(j(R"({"data": [1]})")).has_value());

    // Unlike listFromEnvelope, this reader does not look at the code, and it wraps a single
    // subscription object into a list of one.
    EXPECT_EQ(pa::extractListEnvelope(j(R"({"code": 500, "data": {"subscribe_url": "u"}})")), j(R"([{"subscribe_url": "u"}])"));
    EXPECT_EQ(pa::extractListEnvelope(j(R"({"data": {"x": [1], "rows": [{"id": 3}]}})")), j(R"([{"id": 3}])"));
    EXPECT_FALSE(pa::extractListEnvelope(j(R"({"data": {"x": [1]}})")).has_value());
}

TEST(SecondDialectEnvelope, TolerantReaders)
{
    // Numbers are cut toward zero, so -4.9 gives -4. Text must be a whole integer after trimming:
    // "4.5" and "10kb" give nothing, while "0x1F" is read as hexadecimal, 16 + 15 = 31.
    const struct {
        const char *value;
        std::optional<qint64> n;
    } ints[] = {{"\" 42 \"", 42}, {"\"4.5\"", std::nullopt}, {"4.9", 4},   {"-4.9", -4},
                {"true", 1},      {"\"\"", std::nullopt},    {"{}", std::nullopt}, {"null", std::nullopt},
                {"\"0x1F\"", 31}, {"\"-7\"", -7},            {"\"+8\"", 8}, {"\"10kb\"", std::nullopt}};
    for (const auto &c : ints)
        EXPECT_EQ(pa::ni(j(c.value)), c.n) << c.value;

    // Text is compared without blanks or case, and a number other than zero counts as true. A list
    // is false even when it has elements.
    for (const char *yes : {"\" YES \"", "\"on\"", "2", "true", "\"1\""})
        EXPECT_TRUE(pa::truthy(j(yes))) << yes;
    for (const char *no : {"0.0", "\"false\"", "\"\"", "[1]", "null", "false"})
        EXPECT_FALSE(pa::truthy(j(no))) << no;

    EXPECT_EQ(pa::optionalUrl(j("\"  https://x  \"")), QStringLiteral("https://x"));
    EXPECT_FALSE(pa::optionalUrl(j("\"  \"")).has_value());
    EXPECT_FALSE(pa::optionalUrl(j("null")).has_value());

    // Values below 100000000000 are taken as seconds and multiplied by 1000, larger ones are
    // already milliseconds. The last two checks sit on either side of that limit.
    EXPECT_EQ(pa::timeMillis(j("1700000000")), 1'700'000'000'000LL);
    EXPECT_EQ(pa::timeMillis(j("1700000000123")), 1'700'000'000'123LL);
    EXPECT_EQ(pa::timeMillis(j("99999999999")), 99'999'999'999'000LL);
    EXPECT_EQ(pa::timeMillis(j("100000000000")), 100'000'000'000LL);
}

TEST(SecondDialectEnvelope, AddressHelpers)
{
    // An address without a path gets /v1/, while an existing API path is kept and closed with a
    // slash. The query and the default port 443 are dropped, but port 8443 stays.
    EXPECT_EQ(pa::normalizePpanelApiBase(QStringLiteral("https://p.example")), QStringLiteral("https://p.example/v1/"));
    EXPECT_EQ(pa::normalizePpanelApiBase(QStringLiteral(" https://p.example/api/v1 ")), QStringLiteral("https://p.example/api/v1/"));
    EXPECT_EQ(pa::normalizePpanelApiBase(QStringLiteral("https://p.example:8443/?x=1")), QStringLiteral("https://p.example:8443/v1/"));
    EXPECT_EQ(pa::normalizePpanelApiBase(QStringLiteral("https://p.example:443")), QStringLiteral("https://p.example/v1/"));
    EXPECT_EQ(pa::normalizePpanelApiBase(QStringLiteral("  ")), QString());
    EXPECT_EQ(pa::apiPathPrefixFromBase(QStringLiteral("p.example/api/v1/")), QStringLiteral("/api/v1"));
    EXPECT_EQ(pa::apiPathPrefixFromBase(QStringLiteral("https://p.example/")), QString());

    EXPECT_EQ(pa::siteConfigUrl(QStringLiteral("https://p/v1")), pa::siteConfigUrl(QStringLiteral("https://p/v1/")));
    EXPECT_EQ(pa::siteConfigUrl(QStringLiteral("https://p/v1")), QStringLiteral("https://p/v1/common/site/config"));
    EXPECT_EQ(pa::ppanelApiRootForOrigin(QStringLiteral("https://p///")), QStringLiteral("https://p/v1"));

    // The order number is trimmed, put in double quotes and percent-encoded, so each quote becomes
    // %22. The API path is dropped, the port is kept, and a bare host gets https.
    EXPECT_EQ(pa::checkoutReturnUrl(QStringLiteral("https://p.example:8443/v1/"), QStringLiteral(" 2024A ")),
              QStringLiteral("https://p.example:8443/#/payment?order_no=%222024A%22"));
    EXPECT_EQ(pa::checkoutReturnUrl(QStringLiteral("p.example"), QStringLiteral("a b")),
              QStringLiteral("https://p.example/#/payment?order_no=%22a%20b%22"));
    EXPECT_FALSE(pa::checkoutReturnUrl(QStringLiteral("https://p.example"), QStringLiteral("  ")).has_value());
    EXPECT_EQ(pa::portalOriginFromApiBase(QString()), QString());
}

TEST(SecondDialectEnvelope, PeriodAndDiscountHelpers)
{
    EXPECT_EQ(pa::ppanelQuantityToPeriodType(3), QStringLiteral("ppanel_q_3"));
    EXPECT_EQ(pa::ppanelPeriodTypeToQuantity(QStringLiteral("ppanel_q_12")), 12);
    // The quantity must be a whole number of at least 1, and the prefix is required.
    for (const char *bad : {"ppanel_q_0", "ppanel_q_-1", "ppanel_q_x", "month_price"})
        EXPECT_FALSE(pa::ppanelPeriodTypeToQuantity(QString::fromLatin1(bad)).has_value()) << bad;
    EXPECT_EQ(pa::unitTimeDisplayKey(QStringLiteral("   ")), QStringLiteral("Month"));
    EXPECT_EQ(pa::unitTimeDisplayKey(QStringLiteral(" Year ")), QStringLiteral("Year"));

    // (3000 - 2850) / 3000 is 5 percent. The next case gives 666 / 999, rounded to two decimals as
    // 66.67.
    EXPECT_EQ(pa::tierDiscountOffPercentFromPrices(3000, 2850), 5.0);
    EXPECT_EQ(pa::tierDiscountOffPercentFromPrices(999, 333), 66.67);
    // A list price of 0 has no percentage, and equal prices give nullopt instead of a discount of
    // 0.
    EXPECT_FALSE(pa::tierDiscountOffPercentFromPrices(0, 0).has_value());
    EXPECT_FALSE(pa::tierDiscountOffPercentFromPrices(100, 100).has_value());
    EXPECT_EQ(pa::tierDiscountOffPercentFromPayPercent(85.5), 14.5);
    EXPECT_FALSE(pa::tierDiscountOffPercentFromPayPercent(100).has_value());
    EXPECT_FALSE(pa::tierDiscountOffPercentFromPayPercent(std::nullopt).has_value());
}
