/*
 * Fixes the JSON and text forms of the settings records: the defaults that an empty object yields,
 * the keys and values written, and the reaction to wrong input. Two kinds of reader are
 * contrasted. The plain fromJson readers throw on a wrong type or an unknown enum text, while the
 * tolerant ones log a warning and restore defaults. A LogCapture collects warnings during its
 * scope, so checks that count them use a fresh one, and the password tests depend on whether a
 * FakeSettingsCipher is alive.
 */
#include "model_test_util.h"
#include "models/props.h"

#include <gtest/gtest.h>

namespace {
Json parsePropsJson(const char *text) { return Json::parse(text); }
} // namespace

TEST(Props, DefaultsOfEveryPart)
{
    // An empty object must equal a default-constructed record, so the reader's fallbacks and the
    // member initializers have to be changed together.
    const AppSettingProps app = AppSettingProps::fromJson(Json::object());
    EXPECT_EQ(app, AppSettingProps{});
    EXPECT_EQ(app.locale, std::nullopt);
    EXPECT_EQ(app.dashboardWidgets,
              (QList<DashboardWidget>{DashboardWidget::outboundMode, DashboardWidget::trafficUsage,
                                      DashboardWidget::systemProxyButton, DashboardWidget::tunButton,
                                      DashboardWidget::landingProxyButton, DashboardWidget::networkDetection}));
    EXPECT_TRUE(app.showNotificationStopAction);
    EXPECT_TRUE(app.closeConnections);
    EXPECT_TRUE(app.isAnimateToPage);
    EXPECT_TRUE(app.autoCheckUpdate);
    EXPECT_TRUE(app.minimizeOnExit);
    // Joined with "or", so a single flag that defaults to true fails the check.
    EXPECT_FALSE(app.autoRun || app.autoLaunch || app.silentLaunch || app.openLogs || app.developerMode
                 || app.allowInsecureCertificate || app.showTrayTitle || app.hidden || app.onlyStatisticsProxy);
    // Just the scheme and the path ending are fixed here; the host can change without breaking the
    // test.
    EXPECT_TRUE(app.testUrl.startsWith(QStringLiteral("http://")));
    EXPECT_TRUE(app.testUrl.endsWith(QStringLiteral("/generate_204")));
    EXPECT_EQ(app.customUserAgent, QString());

    const NetworkProps net = NetworkProps::fromJson(Json::object());
    EXPECT_TRUE(net.systemProxy);
    EXPECT_FALSE(net.enableProxyGuard);
    EXPECT_EQ(net.proxyGuardDuration, 30);
    EXPECT_EQ(net.routeMode, RouteMode::config);
    EXPECT_TRUE(net.autoSetSystemDns);
    EXPECT_FALSE(net.appendSystemDns);
    EXPECT_EQ(net.authentication, AuthenticationProps{});
    ASSERT_EQ(net.bypassDomain.size(), 20);
    // Skips the first eight entries and compares the other twelve exactly. The pattern "172.2*"
    // takes in 172.20 to 172.29, which together with its neighbours spans 172.16 to 172.31.
    EXPECT_EQ(net.bypassDomain.mid(8),
              (QStringList{"localhost", "*.local", "127.*", "10.*", "172.16.*", "172.17.*", "172.18.*", "172.19.*",
                           "172.2*", "172.30.*", "172.31.*", "192.168.*"}));

    const VpnProps vpn = VpnProps::fromJson(Json::object());
    EXPECT_TRUE(vpn.enable && vpn.systemProxy && vpn.ipv6 && vpn.allowBypass);
    EXPECT_FALSE(vpn.dnsHijacking);
    EXPECT_EQ(vpn.accessControlProps.mode, AccessControlMode::rejectSelected);
    EXPECT_EQ(vpn.accessControlProps.sort, AccessSortType::none);
    EXPECT_TRUE(vpn.accessControlProps.isFilterSystemApp && vpn.accessControlProps.isFilterNonInternetApp);

    const ProxiesStyleProps style = ProxiesStyleProps::fromJson(Json::object());
    EXPECT_EQ(style.type, ProxiesType::tab);
    EXPECT_EQ(style.sortType, ProxiesSortType::none);
    EXPECT_EQ(style.layout, ProxiesLayout::standard);
    EXPECT_EQ(style.iconStyle, ProxiesIconStyle::standard);
    EXPECT_EQ(style.cardType, ProxyCardType::expand);

    const WindowProps window = WindowProps::fromJson(Json::object());
    // Absent dimensions are held as 0, and size() turns them into 750 by 600.
    EXPECT_EQ(window.size(), QSizeF(750, 600));
    // One zero dimension discards both: 1024 by 0 becomes 750 by 600, not 1024 by 600.
    EXPECT_EQ(WindowProps::fromJson(parsePropsJson(R"({"width":1024,"height":0})")).size(), QSizeF(750, 600));
    EXPECT_EQ(WindowProps::fromJson(parsePropsJson(R"({"width":1024,"height":700.5})")).size(), QSizeF(1024, 700.5));

    const ThemeProps theme = ThemeProps::fromJson(Json::object());
    EXPECT_EQ(theme.primaryColor, std::nullopt);
    // The colours carry the alpha byte FF on top, so they exceed a signed 32-bit integer and are
    // held as 64-bit values.
    EXPECT_EQ(theme.primaryColors,
              (QList<qint64>{0xFF795548, 0xFFD8C0C3, 0xFFFFFF00, 0xFFBBC9CC, 0xFFABD397, 0xFF1976D2, 0xFF665390}));
    EXPECT_EQ(theme.themeMode, ThemeMode::system);
    EXPECT_EQ(theme.schemeVariant, DynamicSchemeVariant::content);
    EXPECT_EQ(theme.textScale, (TextScale{false, 1.0}));
    // The same colour as 0xFF1976D2 in the list above. An empty object leaves the primary colour
    // unset, whereas the stored default sets it, so the two defaults are not interchangeable.
    EXPECT_EQ(ThemeProps::storedDefault().primaryColor, 4279858898LL);
}

TEST(Props, WritersGiveEveryKeyInOrderAndReadBack)
{
    FakeSettingsCipher cipher;
    const Json app = AppSettingProps{}.toJson();
    // Collected by iteration to see the order in which the keys are written. "locale" comes first
    // although it would not in an alphabetical order, so the JSON type has to keep insertion
    // order.
    QStringList keys;
    for (auto it = app.begin(); it != app.end(); ++it)
        keys << QString::fromStdString(it.key());
    EXPECT_EQ(keys.first(), QStringLiteral("locale"));
    // A setting added to the writer changes this count.
    EXPECT_EQ(keys.size(), 20);
    EXPECT_TRUE(app["locale"].is_null());
    EXPECT_EQ(app["dashboardWidgets"][0], "outboundMode");

    ThemeProps theme = ThemeProps::storedDefault();
    theme.themeMode = ThemeMode::dark;
    theme.textScale.scale = 1.2;
    const Json themeJson = theme.toJson();
    // Compares the whole text, so key order, decimal colours and number format are all fixed. The
    // scale must come out as 1.2 without extra digits.
    EXPECT_EQ(themeJson.dump(),
              R"({"primaryColor":4279858898,"primaryColors":[4286141768,4292395203,4294967040,4290496972,4289450903,4279858898,4284896144],"themeMode":"dark","schemeVariant":"content","pureBlack":false,"textScale":{"enable":false,"scale":1.2}})");
    EXPECT_EQ(ThemeProps::fromJson(themeJson), theme);
    // Raw zeros are written, not the 750 by 600 that size() would report, and an unset position
    // becomes null.
    EXPECT_EQ(WindowProps{}.toJson().dump(), R"({"width":0.0,"height":0.0,"top":null,"left":null})");

    NetworkProps net;
    net.authentication = {true, QStringLiteral("u"), QStringLiteral("p4ss")};
    // Everything but the password, which has its own secure key, reads back.
    NetworkProps withoutPassword = net;
    withoutPassword.authentication.password.clear();
    // A cipher is in place during this test, so the missing password is the writer's doing and not
    // the result of having nothing to encrypt with.
    EXPECT_EQ(NetworkProps::fromJson(net.toJson()), withoutPassword);
}

TEST(Props, PlainReadersRejectWrongTypesAndUnknownTexts)
{
    struct Case { const char *json; bool network; };
    // A value of the wrong JSON type raises TypeError. A value of the right type whose text names
    // no enum member raises ArgumentError, as the next line shows.
    EXPECT_THROW(NetworkProps::fromJson(parsePropsJson(R"({"systemProxy":"yes"})")), rec::TypeError);
    EXPECT_THROW(NetworkProps::fromJson(parsePropsJson(R"({"routeMode":"global"})")), ArgumentError);
    EXPECT_THROW(NetworkProps::fromJson(parsePropsJson(R"({"bypassDomain":["a", 1]})")), rec::TypeError);
    EXPECT_THROW(NetworkProps::fromJson(parsePropsJson(R"({"authentication":[]})")), rec::TypeError);
    EXPECT_THROW(ProxiesStyleProps::fromJson(parsePropsJson(R"({"cardType":"huge"})")), ArgumentError);
    EXPECT_THROW(VpnProps::fromJson(parsePropsJson(R"({"accessControlProps":{"mode":"allow"}})")), ArgumentError);
    EXPECT_THROW(WindowProps::fromJson(parsePropsJson(R"({"width":"wide"})")), rec::TypeError);
    // A fraction is cut, not rounded: 45.8 gives 45.
    EXPECT_EQ(NetworkProps::fromJson(parsePropsJson(R"({"proxyGuardDuration":45.8})")).proxyGuardDuration, 45);
    // An explicit null counts as a missing key and yields the default.
    EXPECT_EQ(NetworkProps::fromJson(parsePropsJson(R"({"systemProxy":null})")).systemProxy, true);

    try {
        NetworkProps::fromJson(parsePropsJson(R"({"routeMode":"global"})"));
    } catch (const ArgumentError &e) {
        // The exception carries the rejected text, and its message lists the accepted names, so a
        // damaged setting can be traced from the log.
        EXPECT_EQ(e.invalidValue, QStringLiteral("global"));
        EXPECT_TRUE(e.message.contains(QStringLiteral("bypassPrivate, config")));
    }
    try {
        NetworkProps::fromJson(parsePropsJson(R"({"authentication":{"enable":1}})"));
    } catch (const rec::TypeError &e) {
        // An error inside a nested record reports the dotted path from the outer record, not the
        // inner key alone.
        EXPECT_EQ(e.key(), QStringLiteral("authentication.enable"));
    }
}

// The first case is special: exactly these five cards in this order are widened to the six
// defaults by adding networkDetection. The same five in another order stay as they are, so a
// user's arrangement is kept. Null entries are skipped and duplicates kept. An unknown name or a
// non-string entry discards the whole list with a warning, while an empty list, a list of nulls or
// a plain null gives the defaults silently.
TEST(Props, DashboardWidgetsTolerantReader)
{
    struct Case {
        const char *list;
        QList<DashboardWidget> expected;
        int warnings;
    };
    using W = DashboardWidget;
    const auto defaults = defaultDashboardWidgets();
    const Case cases[] = {
        {R"(["outboundMode","trafficUsage","systemProxyButton","tunButton","landingProxyButton"])", defaults, 0},
        {R"(["trafficUsage","outboundMode","systemProxyButton","tunButton","landingProxyButton"])",
         {W::trafficUsage, W::outboundMode, W::systemProxyButton, W::tunButton, W::landingProxyButton}, 0},
        {R"(["outboundMode","trafficUsage","systemProxyButton","tunButton","landingProxyButton","networkDetection"])",
         defaults, 0},
        {R"(["networkDetection","trafficUsage","systemProxyButton","tunButton","landingProxyButton"])",
         {W::networkDetection, W::trafficUsage, W::systemProxyButton, W::tunButton, W::landingProxyButton}, 0},
        {R"(["tunButton",null,"intranetIp"])", {W::tunButton, W::intranetIp}, 0},
        {R"(["tunButton","tunButton"])", {W::tunButton, W::tunButton}, 0},
        {R"(["tunButton","weatherCard"])", defaults, 1},
        {R"(["tunButton",3])", defaults, 1},
        {R"([])", defaults, 0},
        {R"([null])", defaults, 0},
        {R"(null)", defaults, 0},
    };
    for (const auto &c : cases) {
        // Created anew in each round, so the count belongs to one case.
        LogCapture log;
        EXPECT_EQ(dashboardWidgetsSafeFormJson(parsePropsJson(c.list)), c.expected) << c.list;
        // Has to be a fatal check, because the code below takes the first warning and an empty
        // list has none.
        ASSERT_EQ(log.warnings().size(), c.warnings) << c.list;
        if (c.warnings)
            EXPECT_TRUE(log.warnings().first().contains(
                QStringLiteral("Discarded damaged dashboard widgets and restored defaults: ")));
    }
}

TEST(Props, TolerantPartsRestoreTheirDefaultWithOneWarning)
{
    {
        LogCapture log;
        // One wrong field costs the whole record: openLogs is valid here, yet it returns to its
        // default as well.
        EXPECT_EQ(AppSettingProps::safeFromJson(parsePropsJson(R"({"autoRun":"yes","openLogs":true})")), AppSettingProps{});
        ASSERT_EQ(log.warnings().size(), 1);
        // The message names the type that was found, here 'String', after the fixed introduction.
        EXPECT_TRUE(log.warnings().first().startsWith(
            QStringLiteral("[APP] Discarded damaged app settings and restored defaults: type 'String'")));
    }
    {
        LogCapture log;
        // The card value is text and not a list, so the damage counts against the whole record and
        // openLogs is lost too. The next block has a proper list with an unknown name, which stays
        // a matter of the list.
        EXPECT_EQ(AppSettingProps::safeFromJson(parsePropsJson(R"({"dashboardWidgets":"tunButton","openLogs":true})")),
                  AppSettingProps{});
        EXPECT_EQ(log.warnings().size(), 1);
    }
    {
        LogCapture log;
        const auto app = AppSettingProps::safeFromJson(parsePropsJson(R"({"dashboardWidgets":["nope"],"openLogs":true})"));
        EXPECT_TRUE(app.openLogs); // only the card list is replaced
        EXPECT_EQ(app.dashboardWidgets, defaultDashboardWidgets());
        ASSERT_EQ(log.warnings().size(), 1);
        EXPECT_TRUE(log.warnings().first().contains(QStringLiteral("dashboard widgets")));
    }
    {
        LogCapture log;
        // A readable theme without a primary colour keeps it unset; the stored default's colour is
        // not mixed in.
        const ThemeProps dark = ThemeProps::safeFromJson(parsePropsJson(R"({"themeMode":"dark"})"));
        EXPECT_EQ(dark.primaryColor, std::nullopt);
        EXPECT_EQ(dark.themeMode, ThemeMode::dark);
        EXPECT_EQ(dark.primaryColors, defaultPrimaryColors());
        EXPECT_TRUE(log.warnings().isEmpty());
        // A null means that nothing was stored, which is not damage, so the default comes back
        // without a warning.
        EXPECT_EQ(ThemeProps::safeFromJson(Json()), ThemeProps::storedDefault());
        EXPECT_TRUE(log.warnings().isEmpty());
        // The valid dark mode is dropped together with the unknown variant: the stored default
        // replaces the record as a whole.
        EXPECT_EQ(ThemeProps::safeFromJson(parsePropsJson(R"({"themeMode":"dark","schemeVariant":"pastel"})")),
                  ThemeProps::storedDefault());
        // Counts for the whole block, which works because the two earlier reads logged nothing.
        ASSERT_EQ(log.warnings().size(), 1);
        EXPECT_TRUE(log.warnings().first().contains(QStringLiteral("Discarded damaged theme settings")));
    }
}

TEST(Props, StoredPasswordIsNeverWrittenAndLegacyValuesStillRead)
{
    FakeSettingsCipher cipher;
    // A password stored as plain text, without the "enc1:" prefix, is still accepted on reading.
    const AuthenticationProps legacy
        = AuthenticationProps::fromJson(parsePropsJson(R"({"enable":true,"username":"me","password":"secret"})"));
    EXPECT_EQ(legacy.password, QStringLiteral("secret"));
    const Json stored = legacy.toJson();
    // The password has its own secure key: the settings JSON never holds it.
    EXPECT_EQ(stored["password"], "");
    EXPECT_EQ(stored.dump().find("secret"), std::string::npos);
    // "terces" is "secret" reversed, the form the fake cipher uses. Searching for it shows that
    // the enciphered password is not written either.
    EXPECT_EQ(stored.dump().find("terces"), std::string::npos);
    EXPECT_EQ(AuthenticationProps::fromJson(stored).username, legacy.username);
    // The prefix marks an enciphered value, and the fake cipher turns the rest, "!terces", back
    // into "secret".
    EXPECT_EQ(AuthenticationProps::fromJson(parsePropsJson(R"({"password":"enc1:!terces"})")).password,
              QStringLiteral("secret"));

    // A password that can't be deciphered becomes empty instead of failing the read. systemProxy
    // is false here, against its default of true, to show that the rest of the record survives.
    const auto broken = NetworkProps::fromJson(
        parsePropsJson(R"({"systemProxy":false,"authentication":{"enable":true,"username":"me","password":"enc1:garbage"}})"));
    EXPECT_EQ(broken.authentication.password, QString());
    EXPECT_FALSE(broken.systemProxy);
    EXPECT_EQ(AuthenticationProps{}.toJson()["password"], "");

    // The text form never shows the password.
    EXPECT_FALSE(legacy.toString().contains(QStringLiteral("secret")));
    EXPECT_EQ(legacy.toString(), QStringLiteral("AuthenticationProps(enable: true, username: me, password: ***)"));
}

// No FakeSettingsCipher is created here, which is the point of the test. Adding one would change
// the second result to "secret".
TEST(Props, PasswordWithoutCipherIsNeitherStoredInClearNorRead)
{
    LogCapture log;
    AuthenticationProps auth{true, QStringLiteral("me"), QStringLiteral("secret")};
    EXPECT_EQ(auth.toJson()["password"], "");
    // The enciphered text must not leak through as if it were the password, so the field reads as
    // empty.
    EXPECT_EQ(AuthenticationProps::fromJson(parsePropsJson(R"({"password":"enc1:!terces"})")).password, QString());
}

TEST(Props, CredentialsAndNestedCopies)
{
    struct Case { bool enable; const char *user; const char *password; QStringList expected; };
    // Credentials need both the switch and a user name. An empty password is allowed and leaves
    // the colon in place, giving "me:".
    const Case cases[] = {
        {false, "me", "pw", {}},
        {true, "", "pw", {}},
        {true, "me", "", {"me:"}},
        {true, "me", "pw", {"me:pw"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ((AuthenticationProps{c.enable, QString::fromLatin1(c.user), QString::fromLatin1(c.password)}
                       .credentials()),
                  c.expected);

    const NetworkProps net;
    // The function edits a copy that is then returned. The original is const, and the check on it
    // below guards against a change that reaches shared data.
    const NetworkProps changed = net.withAuthentication([](AuthenticationProps &a) { a.enable = true; });
    EXPECT_TRUE(changed.authentication.enable);
    EXPECT_FALSE(net.authentication.enable);

    NetworkProps reordered;
    // The same domains in another order count as a different setting, so equality must compare the
    // list in sequence and not as a set.
    std::reverse(reordered.bypassDomain.begin(), reordered.bypassDomain.end());
    EXPECT_NE(reordered, NetworkProps{});
}

TEST(Props, TextForm)
{
    // Whole numbers keep one decimal place in the text form, so 1 appears as "1.0".
    EXPECT_EQ(TextScale{}.toString(), QStringLiteral("TextScale(enable: false, scale: 1.0)"));
    // Enum values are printed with their type name in front, unlike in JSON, where the bare member
    // name is written.
    EXPECT_EQ(ProxiesStyleProps{}.toString(),
              QStringLiteral("ProxiesStyleProps(type: ProxiesType.tab, sortType: ProxiesSortType.none, layout: "
                             "ProxiesLayout.standard, iconStyle: ProxiesIconStyle.standard, cardType: "
                             "ProxyCardType.expand)"));
    // Shows the stored zeros and "null" for the unset position, in line with the JSON form.
    EXPECT_EQ(WindowProps{}.toString(), QStringLiteral("WindowProps(width: 0.0, height: 0.0, top: null, left: null)"));
}
