// Rules of the customer-service chats: keys, texts handed to the chats, the
// launcher's reading of the service address, and the page scripts, which
// must compile and run in a JavaScript engine whatever the user's data holds.
#include "l10n/l10n.h"
#include "pages/chat/utils/chat_scripts.h"
#include "pages/chat/utils/chat_utils.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QJSEngine>
#include <QJsonDocument>
#include <QTimeZone>

using namespace chat;

namespace {

// Checks the prefix and decodes what follows it, so a test can compare the plain text inside a
// key. A wrong prefix is reported but does not stop the decoding.
QString decodedKeyPart(const QString &key, const QString &prefix)
{
    EXPECT_TRUE(key.startsWith(prefix)) << key.toStdString();
    return QString::fromUtf8(QByteArray::fromBase64(key.mid(prefix.size()).toLatin1(), QByteArray::Base64UrlEncoding));
}

// Amounts are in hundredths of the currency unit: a balance of 150 is shown as 1.50.
UserInfo userWith(const QString &email, qint64 balance = 0, qint64 commission = 0)
{
    UserInfo user;
    user.email = email;
    user.balance = balance;
    user.commissionBalance = commission;
    return user;
}

// The traffic figures are chosen for easy sums: 1 GiB up and 0.5 GiB down make 1.5 GiB used of 10
// GiB, which leaves 8.5 GiB and gives 15 %. An expiredAt of nullopt stands for a plan that does
// not end.
SubscribeInfo subscription(std::optional<qint64> expiredAt)
{
    SubscribeInfo sub;
    sub.expiredAt = expiredAt;
    sub.u = 1073741824LL;
    sub.d = 536870912LL;
    sub.transferEnable = 10 * 1073741824LL;
    sub.plan.id = 7;
    sub.plan.name = QStringLiteral("Pro");
    return sub;
}

// Each address attacks a different way of embedding text in a script: the single quote, the double
// quote, the backslash, the closing script tag, and U+2028, which older JavaScript engines treat
// as a line end inside a string literal.
const QStringList kHostileEmails{QStringLiteral("o'neil@example.com"), QStringLiteral("say\"hi\"@example.com"),
                                 QStringLiteral("back\\slash@example.com"), QStringLiteral("</script><script>x()</script>@e.com"),
                                 QString(QStringLiteral("line")) + QChar(0x2028) + QStringLiteral("sep@example.com")};

// Compiles source in the engine without running it (a function body).
void expectCompiles(QJSEngine &engine, const QString &source, const QString &what)
{
    // The outer function returns an inner one that is never called, so the engine parses the
    // source but runs none of it. Being inside a function also makes a top-level return legal, and
    // the line breaks around the source keep a trailing line comment from swallowing the closing
    // brace.
    const QJSValue compiled = engine.evaluate(QStringLiteral("(function () { return function () {\n") + source + QStringLiteral("\n}; })()"));
    // QJSEngine reports a syntax error as the returned value, not as a C++ exception, so the value
    // itself has to be tested.
    EXPECT_FALSE(compiled.isError()) << what.toStdString() << ": " << compiled.toString().toStdString();
}

} // namespace

// The keys are checked by decoding them, which shows both that the parts stand in a fixed order
// between bars and that the encoding can be reversed. Changing a part, its order or the separator
// makes conversations stored under the old keys unreachable.
TEST(ChatKeys, KeysEncodeChatAndIdentity)
{
    struct Case {
        QString key;
        QString prefix;
        QString plain;
    };
    // Missing and empty e-mails are not treated alike everywhere. The customer-service key writes
    // "anonymous" for nullopt but leaves the last part blank for an empty string, the Crisp key
    // leaves it blank too, and the Chatwoot identity turns both a missing user and an empty e-mail
    // into "anonymous".
    const QList<Case> cases{
        {crispChatStateKey(QStringLiteral("site-1"), QStringLiteral("a@b.c")), QStringLiteral("crisp_chat_state_"), QStringLiteral("site-1|a@b.c")},
        {crispChatStateKey(QStringLiteral("site-1"), QString()), QStringLiteral("crisp_chat_state_"), QStringLiteral("site-1|")},
        {buildCustomerServiceCacheKey(QStringLiteral("https://s.example/c"), QStringLiteral("a@b.c")), QStringLiteral("customer_service_cache_"),
         QStringLiteral("salesmartly|https://s.example/c|a@b.c")},
        {buildCustomerServiceCacheKey(QStringLiteral("https://s.example/c"), std::nullopt), QStringLiteral("customer_service_cache_"),
         QStringLiteral("salesmartly|https://s.example/c|anonymous")},
        {buildCustomerServiceCacheKey(QStringLiteral("https://s.example/c"), QString()), QStringLiteral("customer_service_cache_"),
         QStringLiteral("salesmartly|https://s.example/c|")},
        {chatwootConversationKey(QStringLiteral("https://h"), QStringLiteral("T"), chatwootIdentity(std::nullopt)),
         QStringLiteral("chatwoot_conversation_"), QStringLiteral("https://h|T|anonymous")},
        {chatwootConversationKey(QStringLiteral("https://h"), QStringLiteral("T"), chatwootIdentity(userWith(QString()))),
         QStringLiteral("chatwoot_conversation_"), QStringLiteral("https://h|T|anonymous")},
        {chatwootConversationKey(QStringLiteral("https://h"), QStringLiteral("T"), chatwootIdentity(userWith(QStringLiteral("a@b.c")))),
         QStringLiteral("chatwoot_conversation_"), QStringLiteral("https://h|T|a@b.c")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(decodedKeyPart(c.key, c.prefix), c.plain);
    // URL-safe alphabet with padding: "?" "?" ">" gives "Pz8-" in the URL-safe form.
    EXPECT_EQ(urlSafeBase64(QStringLiteral("?") + QStringLiteral("?>")), QStringLiteral("Pz8-"));
    // One byte encodes to two characters, and the two padding signs are kept rather than stripped.
    EXPECT_EQ(urlSafeBase64(QStringLiteral("a")), QStringLiteral("YQ=="));
    // Another e-mail finds another conversation.
    EXPECT_NE(crispChatStateKey(QStringLiteral("s"), QStringLiteral("a@b.c")), crispChatStateKey(QStringLiteral("s"), QStringLiteral("x@b.c")));
}

TEST(ChatTexts, TrafficMoneyExpiryAndMime)
{
    // A GB here is 1024 * 1024 * 1024 bytes: 1610612736 / 1073741824 = 1.5, always written with
    // two decimals. A negative count keeps its sign instead of being raised to zero.
    EXPECT_EQ(formatCustomerServiceTraffic(1610612736LL), QStringLiteral("1.50 GB"));
    EXPECT_EQ(formatCustomerServiceTraffic(1073741824LL), QStringLiteral("1.00 GB"));
    EXPECT_EQ(formatCustomerServiceTraffic(536870912LL), QStringLiteral("0.50 GB"));
    EXPECT_EQ(formatCustomerServiceTraffic(0), QStringLiteral("0.00 GB"));
    EXPECT_EQ(formatCustomerServiceTraffic(-1610612736LL), QStringLiteral("-1.50 GB"));
    EXPECT_EQ(moneyText(QStringLiteral("¥"), 150), QStringLiteral("¥1.50"));
    // Five hundredths need the padding zero: without it the text would read as fifty.
    EXPECT_EQ(moneyText(QStringLiteral("$"), 5), QStringLiteral("$0.05"));

    // A QDateTime made without a zone is in local time, and noon is far from either midnight, so
    // the expected date does not depend on where the test runs.
    const QDateTime noon(QDate(2025, 3, 7), QTime(12, 0));
    const qint64 seconds = noon.toSecsSinceEpoch();
    EXPECT_EQ(formatCustomerServiceExpiredAt(std::nullopt), QStringLiteral("Infinite"));
    EXPECT_EQ(formatCustomerServiceExpiredAt(seconds), QStringLiteral("2025-03-07"));
    // The same moment given in milliseconds must yield the same date. The formatter therefore
    // accepts both units, here about 1.74 billion as seconds and a thousand times that as
    // milliseconds.
    EXPECT_EQ(formatCustomerServiceExpiredAt(seconds * 1000), QStringLiteral("2025-03-07"));
    // The current time is passed in, so both sides of the expiry can be tested without a clock:
    // one day after it the text is "Expired!", one day before it the date.
    const qint64 now = noon.addDays(1).toMSecsSinceEpoch();
    EXPECT_EQ(chatwootExpiredText(std::nullopt, now), QStringLiteral("Infinite"));
    EXPECT_EQ(chatwootExpiredText(seconds, now), QStringLiteral("Expired!"));
    EXPECT_EQ(chatwootExpiredText(seconds, noon.addDays(-1).toMSecsSinceEpoch()), QStringLiteral("2025-03-07"));

    // The extension is matched without regard to case, jpg and jpeg share one type, and an unknown
    // or empty extension falls back to the general binary type rather than to an empty text.
    const QList<std::pair<QString, QString>> mimes{{QStringLiteral("PNG"), QStringLiteral("image/png")},
                                                   {QStringLiteral("jpeg"), QStringLiteral("image/jpeg")},
                                                   {QStringLiteral("Jpg"), QStringLiteral("image/jpeg")},
                                                   {QStringLiteral("webp"), QStringLiteral("image/webp")},
                                                   {QStringLiteral("pdf"), QStringLiteral("application/pdf")},
                                                   {QStringLiteral("exe"), QStringLiteral("application/octet-stream")},
                                                   {QString(), QStringLiteral("application/octet-stream")}};
    for (const auto &[ext, mime] : mimes)
        EXPECT_EQ(mimeForExtension(ext), mime) << ext.toStdString();
}

TEST(ChatTexts, SessionDataAndAttributesKeepTheirOrder)
{
    // Without a subscription only the two facts that do not depend on one are sent. The size is
    // asserted first because the next lines index the list.
    const TextPairs bare = crispSessionData(std::nullopt, QStringLiteral("1.2.3"));
    ASSERT_EQ(bare.size(), 2);
    EXPECT_EQ(bare[0], std::make_pair(QStringLiteral("platform"), QStringLiteral("macOS")));
    EXPECT_EQ(bare[1], std::make_pair(QStringLiteral("app_version"), QStringLiteral("1.2.3")));

    SubscribeInfo sub = subscription(std::nullopt);
    // Gives the last pair, reset_day, a value; the helper leaves this field alone.
    sub.resetDay = 5;
    const TextPairs full = crispSessionData(sub, QStringLiteral("1.2.3"));
    QStringList keys;
    for (const auto &pair : full)
        keys.append(pair.first);
    // Comparing the whole list checks presence and order together. The checks by position below
    // rest on this order, so a new pair in the middle shifts their indexes.
    EXPECT_EQ(keys, QStringList({"platform", "app_version", "plan_name", "plan_id", "expired_at", "transfer_enable", "used_traffic",
                                 "remaining_traffic", "usage_percentage", "reset_day"}));
    EXPECT_EQ(full[4].second, QStringLiteral("Infinite"));
    EXPECT_EQ(full[6].second, QStringLiteral("1.50 GB"));
    // Remaining is the allowance less both directions: 10 - (1 + 0.5) = 8.5.
    EXPECT_EQ(full[7].second, QStringLiteral("8.50 GB"));
    // The share is 1.5 / 10, written as a percentage with two decimals.
    EXPECT_EQ(full[8].second, QStringLiteral("15.00%"));
    EXPECT_EQ(full[9].second, QStringLiteral("5"));

    // With neither a user nor a subscription the list is empty: not even the platform is sent.
    EXPECT_TRUE(chatwootAttributes(std::nullopt, std::nullopt, QStringLiteral("¥"), 0).isEmpty());
    // A balance of 0 is left out instead of being sent as 0.00, so the commission of 150 moves up
    // to second place.
    const TextPairs noBalance = chatwootAttributes(userWith(QStringLiteral("a@b.c"), 0, 150), std::nullopt, QStringLiteral("¥"), 0);
    ASSERT_EQ(noBalance.size(), 2);
    EXPECT_EQ(noBalance[1], std::make_pair(QStringLiteral("commission_balance"), QStringLiteral("¥1.50")));
    // The reverse case: 990 brings in the balance, and the commission of 0 is missing from the
    // keys below.
    const TextPairs all = chatwootAttributes(userWith(QStringLiteral("a@b.c"), 990, 0), sub, QStringLiteral("$"), 0);
    keys.clear();
    for (const auto &pair : all)
        keys.append(pair.first);
    EXPECT_EQ(keys, QStringList({"platform", "balance", "plan_name", "expired_at", "transfer_enable", "used_traffic"}));
}

// A subscription without a plan name reaches the chats as "Unknown plan" in
// the language current when the facts are put together; a named plan as named.
TEST(ChatTexts, AnUnnamedPlanIsNamedInTheCurrentLanguage)
{
    // Returns a marker when the pair is missing, so that a dropped plan name fails the comparison
    // visibly and is not mistaken for an empty name.
    const auto planName = [](const TextPairs &pairs) {
        for (const auto &pair : pairs)
            if (pair.first == QLatin1String("plan_name"))
                return pair.second;
        return QStringLiteral("<none>");
    };
    // Parsed from JSON that has no plan at all, so the missing name takes the same path as a panel
    // answer without one.
    const SubscribeInfo unnamed = SubscribeInfo::fromJson(json::parse(QByteArray(R"({"transfer_enable": 1})")));
    const SubscribeInfo named = subscription(std::nullopt);
    const UserInfo user = userWith(QStringLiteral("a@b.c"));

    AppLocalizations::load(LocaleId::fromName(QStringLiteral("en")));
    // The expected text is read from the loaded language instead of being written out here, so a
    // reworded translation does not break the test.
    const QString english = appLocalizations().unknownPlanName();
    EXPECT_EQ(planName(crispSessionData(unnamed, QStringLiteral("1"))), english);
    EXPECT_EQ(planName(chatwootAttributes(user, unnamed, QStringLiteral("¥"), 0)), english);
    EXPECT_EQ(planName(crispSessionData(named, QStringLiteral("1"))), QStringLiteral("Pro"));

    // The subscription objects are not rebuilt after the switch. The Japanese name below can
    // therefore only come from looking it up when the pairs are made; a name filled in while
    // parsing would still be English.
    AppLocalizations::load(LocaleId::fromName(QStringLiteral("ja")));
    const QString japanese = appLocalizations().unknownPlanName();
    // If both languages had the same text, the checks below would also pass for a name stuck in
    // English, so the difference is checked first.
    EXPECT_NE(japanese, english);
    EXPECT_EQ(planName(crispSessionData(unnamed, QStringLiteral("1"))), japanese);
    EXPECT_EQ(planName(chatwootAttributes(user, unnamed, QStringLiteral("¥"), 0)), japanese);
    EXPECT_EQ(planName(crispSessionData(named, QStringLiteral("1"))), QStringLiteral("Pro"));
    EXPECT_EQ(planName(chatwootAttributes(user, named, QStringLiteral("¥"), 0)), QStringLiteral("Pro"));
    // The loaded language is shared by the whole test program, so English is put back for the
    // tests that run after this one.
    AppLocalizations::load(LocaleId::fromName(QStringLiteral("en")));
}

TEST(ChatTexts, ChatLanguageWidgetAddressAndHarvest)
{
    // The table covers three outcomes. A full match is kept, as with zh_TW; otherwise the language
    // part decides, so ja_JP becomes ja and zh-Hant becomes zh_CN; a language not offered, a
    // missing locale and an empty one all become en.
    const QList<std::pair<std::optional<QString>, QString>> locales{
        {QStringLiteral("ja_JP"), QStringLiteral("ja")}, {QStringLiteral("zh-Hant"), QStringLiteral("zh_CN")},
        {QStringLiteral("pt_BR"), QStringLiteral("en")}, {QStringLiteral("zh_TW"), QStringLiteral("zh_TW")},
        {QStringLiteral("ru"), QStringLiteral("ru")},    {std::nullopt, QStringLiteral("en")}, {QString(), QStringLiteral("en")}};
    for (const auto &[locale, sent] : locales)
        EXPECT_EQ(chatwootLocale(locale), sent) << locale.value_or(QStringLiteral("<none>")).toStdString();

    // The token is percent-encoded, so a slash or a space in it cannot change the shape of the
    // address. Without a conversation the cw_conversation parameter is absent, not empty. The
    // fully encoded form is compared because other forms could show some of the escapes decoded.
    EXPECT_EQ(chatwootWidgetUrl(QStringLiteral("https://h"), QStringLiteral("a/b c"), QStringLiteral("en"), std::nullopt).toString(QUrl::FullyEncoded),
              QStringLiteral("https://h/widget?website_token=a%2Fb%20c&locale=en"));
    // Left as it is, "x&y=z" would end the conversation at x and add a parameter y, so both signs
    // must arrive escaped.
    EXPECT_EQ(chatwootWidgetUrl(QStringLiteral("https://h"), QStringLiteral("T"), QStringLiteral("ja"), QStringLiteral("x&y=z")).toString(QUrl::FullyEncoded),
              QStringLiteral("https://h/widget?website_token=T&locale=ja&cw_conversation=x%26y%3Dz"));

    // The accepted length is 8 to 512 characters, both ends included, counted after trimming.
    // Seven letters with two spaces on each side are 11 characters yet refused, while eight
    // letters in single spaces are accepted and come back without the spaces.
    const struct {
        QString candidate;
        std::optional<QString> token;
    } harvests[] = {{QString(7, QLatin1Char('a')), std::nullopt},
                    {QString(8, QLatin1Char('a')), QString(8, QLatin1Char('a'))},
                    {QString(512, QLatin1Char('a')), QString(512, QLatin1Char('a'))},
                    {QString(513, QLatin1Char('a')), std::nullopt},
                    {QStringLiteral("  ") + QString(7, QLatin1Char('a')) + QStringLiteral("  "), std::nullopt},
                    {QStringLiteral(" ") + QString(8, QLatin1Char('a')) + QStringLiteral(" "), QString(8, QLatin1Char('a'))}};
    for (const auto &h : harvests)
        EXPECT_EQ(harvestToken(h.candidate), h.token) << h.candidate.size();
}

TEST(ChatRetry, DelaysAndLabels)
{
    // The delay grows by 2 seconds with each retry and takes the retry's number counted from 1,
    // whereas canRetry takes the number of retries already used.
    EXPECT_EQ(RetryPolicy::delayMs(1), 2000);
    EXPECT_EQ(RetryPolicy::delayMs(2), 4000);
    EXPECT_EQ(RetryPolicy::delayMs(3), 6000);
    EXPECT_TRUE(RetryPolicy::canRetry(0));
    EXPECT_TRUE(RetryPolicy::canRetry(2));
    // After three retries the allowance is spent; the counts 0, 1 and 2 still permit another.
    EXPECT_FALSE(RetryPolicy::canRetry(3));
    // The first failure already counts the scheduled retry.
    EXPECT_EQ(RetryPolicy::buttonLabel(0), QStringLiteral("Retry (1/3)"));
    EXPECT_EQ(RetryPolicy::buttonLabel(1), QStringLiteral("Retry (2/3)"));
    EXPECT_EQ(RetryPolicy::buttonLabel(2), QStringLiteral("Retry (3/3)"));
}

// The scheme in front of :// picks the chat whatever its case, while host and token keep the case
// they were written in. A value without such a scheme is a Crisp site id, trimmed of spaces. A
// faulty value gives the kind none and the key of a message, never a half-filled target.
TEST(CustomerServiceAddress, PicksTheChatFromTheValueAsWritten)
{
    using Kind = CustomerServiceTarget::Kind;
    const struct {
        std::optional<QString> value;
        Kind kind;
        // Fields left as {} are expected to be empty, so each row also checks that nothing leaks
        // into a field its kind does not use.
        QString base, token, address, error;
    } cases[] = {
        {std::nullopt, Kind::none, {}, {}, {}, QStringLiteral("onlineCustomerServiceDesc")},
        {QString(), Kind::none, {}, {}, {}, QStringLiteral("onlineCustomerServiceDesc")},
        {QStringLiteral("   "), Kind::none, {}, {}, {}, QStringLiteral("onlineCustomerServiceDesc")},
        {QStringLiteral(" abc-123 "), Kind::crisp, {}, {}, {}, {}},
        {QStringLiteral("CHATWOOT://Chat.Example.com/TokEn"), Kind::chatwoot, QStringLiteral("https://Chat.Example.com"), QStringLiteral("TokEn"), {}, {}},
        {QStringLiteral("chatwoot://h.example/a/b/"), Kind::chatwoot, QStringLiteral("https://h.example"), QStringLiteral("a/b/"), {}, {}},
        {QStringLiteral("chatwoot://h.example/"), Kind::chatwoot, QStringLiteral("https://h.example"), QString(), {}, {}},
        {QStringLiteral("chatwoot://h.example"), Kind::none, {}, {}, {}, QStringLiteral("chatwootConfigFormatError")},
        {QStringLiteral("chatwoot://https://h.example:8443/T1"), Kind::chatwoot, QStringLiteral("https://h.example:8443"), QStringLiteral("T1"), {}, {}},
        {QStringLiteral("chatwoot://http://127.0.0.1:3000/T2"), Kind::chatwoot, QStringLiteral("http://127.0.0.1:3000"), QStringLiteral("T2"), {}, {}},
        {QStringLiteral("chatwoot://http://h.example/T"), Kind::none, {}, {}, {}, QStringLiteral("chatwootConfigFormatError")},
        {QStringLiteral("Salesmartly://https://s.example/chat?id=X"), Kind::salesmartly, {}, {}, QStringLiteral("https://s.example/chat?id=X"), {}},
        {QStringLiteral("salesmartly://"), Kind::none, {}, {}, {}, QStringLiteral("salesmartlyConfigFormatError")},
        {QStringLiteral("salesmartly:///X"), Kind::none, {}, {}, {}, QStringLiteral("salesmartlyConfigFormatError")},
        {QStringLiteral("salesmartly://file:///etc/passwd"), Kind::none, {}, {}, {}, QStringLiteral("salesmartlyConfigFormatError")},
        {QStringLiteral("salesmartly://http://s.example/c"), Kind::none, {}, {}, {}, QStringLiteral("salesmartlyConfigFormatError")},
    };
    for (const auto &c : cases) {
        const CustomerServiceTarget target = parseCustomerService(c.value);
        const std::string label = c.value.value_or(QStringLiteral("<none>")).toStdString();
        EXPECT_EQ(target.kind, c.kind) << label;
        EXPECT_EQ(target.baseUrl, c.base) << label;
        EXPECT_EQ(target.websiteToken, c.token) << label;
        EXPECT_EQ(target.address, c.address) << label;
        EXPECT_EQ(target.errorKey, c.error) << label;
    }
}

TEST(ChatScripts, EveryBuilderCompilesWithHostileValues)
{
    // One engine serves the whole test, so globals set for one address are still there for the
    // next unless they are replaced.
    QJSEngine engine;
    for (const QString &email : kHostileEmails) {
        const std::optional<UserInfo> user = userWith(email, 150, 0);
        // The same hostile text goes into every field that takes free text, since each is written
        // into the script at its own place and one left unescaped would be enough to break it.
        scripts::CrispSetup setup;
        setup.websiteId = email;
        setup.nickname = email;
        setup.email = email;
        setup.sessionData = crispSessionData(subscription(1), email);
        // A saved storage snapshot is embedded as nested JSON, so a value deep inside it has to be
        // escaped as well.
        setup.stateCache = QJsonObject{{QStringLiteral("localStorage"), QJsonObject{{QStringLiteral("crisp-x"), email}}}};
        setup.loaderUrl = QStringLiteral("https://client.example/l.js?") + email;
        // The address is also passed as the currency symbol. With a balance of 150 it ends up in
        // front of "1.50" and so reaches the script through the attributes too.
        const QString userScript = scripts::chatwootUserScript(user, QStringLiteral("en"), chatwootAttributes(user, subscription(1), email, 0));
        // Entries have to be valid as a function body. storageFunctions yields an expression
        // rather than statements, which is why that entry is wrapped in a return.
        const QList<std::pair<QString, QString>> sources{
            {QStringLiteral("crisp set-up"), scripts::crispSetupScript(setup)},
            {QStringLiteral("chatwoot user"), userScript},
            {QStringLiteral("chatwoot bridge"), scripts::chatwootBridgeScript(userScript, email)},
            {QStringLiteral("salesmartly"), scripts::salesmartlyInjectionScript(setup.stateCache)},
            {QStringLiteral("bridge"), scripts::bridgeScript(QString(), email)},
            {QStringLiteral("upload patch"), scripts::uploadPatchScript(email)},
            {QStringLiteral("storage"), QStringLiteral("return ") + scripts::storageFunctions(email) + QStringLiteral(";")},
            {QStringLiteral("evaluation"), scripts::asyncEvaluation(3, scripts::chatwootHarvestBody())},
            {QStringLiteral("capture"), scripts::captureBody(email, true)},
        };
        for (const auto &[what, source] : sources) {
            expectCompiles(engine, source, what);
            // A value never ends a literal early: no raw "</script" nor separator.
            EXPECT_FALSE(source.contains(QStringLiteral("</script>"))) << what.toStdString();
            EXPECT_FALSE(source.contains(QChar(0x2028))) << what.toStdString();
        }
        // The user script carries the e-mail unchanged to the chat.
        engine.globalObject().setProperty(QStringLiteral("window"), engine.newObject());
        // The value of a script is that of its last expression, so the closing sent[0] hands back
        // the first posted message.
        const QJSValue posted = engine.evaluate(QStringLiteral("var sent = []; window.postMessage = function (m) { sent.push(m); };\n") + userScript
                                                + QStringLiteral("\nsent[0]"));
        ASSERT_FALSE(posted.isError()) << posted.toString().toStdString();
        // A posted message is a prefix of 16 characters followed by JSON, so the prefix has to go
        // before parsing.
        const QJsonObject message = QJsonDocument::fromJson(posted.toString().mid(16).toUtf8()).object();
        // The comparison closes the circle: the address went into a JavaScript literal, was run,
        // posted as JSON and parsed again, so escaping it twice would show here as well as not
        // escaping it.
        EXPECT_EQ(message.value(QStringLiteral("identifier")).toString(), email);
        EXPECT_EQ(message.value(QStringLiteral("event")).toString(), QStringLiteral("set-user"));
    }
}

TEST(ChatScripts, UserScriptLinesFollowTheUser)
{
    QJSEngine engine;
    // Runs a user script and returns the names of the posted events in order, joined by commas. If
    // the script throws, the error's text is returned and the comparison prints it.
    auto run = [&engine](const QString &script) {
        engine.globalObject().setProperty(QStringLiteral("window"), engine.newObject());
        const QJSValue out = engine.evaluate(QStringLiteral("var sent = []; window.postMessage = function (m) { sent.push(JSON.parse(m.substring(16)).event); };\n")
                                             + script + QStringLiteral("\nsent.join(',')"));
        return out.toString();
    };
    // Without a user there is nobody to name, but the chat's language is still set.
    EXPECT_EQ(run(scripts::chatwootUserScript(std::nullopt, QStringLiteral("ja"), {})), QStringLiteral("set-locale"));
    // An empty e-mail leaves out set-user, yet the attributes still go because their list is not
    // empty.
    EXPECT_EQ(run(scripts::chatwootUserScript(userWith(QString()), QStringLiteral("ja"), chatwootAttributes(userWith(QString()), std::nullopt, QStringLiteral("¥"), 0))),
              QStringLiteral("set-locale,set-custom-attributes"));
    // The identity need not look like an e-mail address: any text that is not empty brings
    // set-user. An empty attribute list sends no attributes event at all.
    EXPECT_EQ(run(scripts::chatwootUserScript(userWith(QStringLiteral("nobody")), QStringLiteral("en"), {})), QStringLiteral("set-user,set-locale"));
}

TEST(ChatScripts, CaptureAndRestoreOnStubStorages)
{
    QJSEngine engine;
    // The stub offers the parts of the browser's Storage that the script uses. Like a browser it
    // answers null for an unknown key and turns stored values into strings. The object named
    // broken throws as soon as its length is read, as a storage does when access is denied.
    const QString stub = QStringLiteral(R"JS(
      function makeStorage(entries) {
        var keys = Object.keys(entries);
        return {
          data: entries,
          get length() { return keys.length; },
          key: function (i) { return keys[i]; },
          getItem: function (k) { return this.data.hasOwnProperty(k) ? this.data[k] : null; },
          setItem: function (k, v) { if (!this.data.hasOwnProperty(k)) keys.push(k); this.data[k] = String(v); }
        };
      }
      var broken = { get length() { throw new Error('denied'); } };
    )JS");
    ASSERT_FALSE(engine.evaluate(stub).isError());
    const QString store = scripts::storageFunctions(QStringLiteral("crisp"));
    // The filter "crisp" is matched anywhere in the key and without regard to case, so
    // CRISP-session and x_crisp_y are taken and other is not. The null value must come back as an
    // empty string.
    const QJSValue captured = engine.evaluate(QStringLiteral("(function () { var s = ") + store + QStringLiteral(
        "; return JSON.stringify(s.capture(makeStorage({'CRISP-session': 'a', 'other': 'b', 'x_crisp_y': null}), broken)); })()"));
    ASSERT_FALSE(captured.isError()) << captured.toString().toStdString();
    const QJsonObject snapshot = QJsonDocument::fromJson(captured.toString().toUtf8()).object();
    EXPECT_EQ(snapshot.value(QStringLiteral("localStorage")).toObject(),
              QJsonObject({{QStringLiteral("CRISP-session"), QStringLiteral("a")}, {QStringLiteral("x_crisp_y"), QStringLiteral("")}}));
    // The storage that throws becomes an empty object; its failure must not lose what was captured
    // from the other one.
    EXPECT_EQ(snapshot.value(QStringLiteral("sessionStorage")).toObject(), QJsonObject());
    // The time differs on each run, so only its being a number is checked.
    EXPECT_TRUE(snapshot.value(QStringLiteral("updatedAt")).isDouble());

    // Restoring filters again and does not trust the snapshot: the key foreign fails the filter,
    // and crisp-n is skipped because 5 is not a string. The second call passes a string in place
    // of a snapshot and must change nothing, nor throw.
    const QJSValue restored = engine.evaluate(QStringLiteral("(function () { var s = ") + store + QStringLiteral(R"JS(;
        var local = makeStorage({}), session = makeStorage({});
        s.restore({ localStorage: { 'crisp-a': 'x', 'foreign': 'y', 'crisp-n': 5 }, sessionStorage: { 'Crisp-t': 'z' } }, local, session);
        s.restore('not an object', local, session);
        return JSON.stringify([local.data, session.data]); })())JS"));
    ASSERT_FALSE(restored.isError()) << restored.toString().toStdString();
    // Both storages began empty, so their contents are exactly what restore wrote.
    EXPECT_EQ(restored.toString(), QStringLiteral(R"([{"crisp-a":"x"},{"Crisp-t":"z"}])"));
}
