// The rules of the proxy settings pages: validators, the ports form, the
// authentication switch, the campus masks, the switch maps and the Wi-Fi
// exclusion list, as tables of cases.
#include "pages/config/config_rules.h"

#include "foundation/utils.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace configrules {

namespace {

// The order of the arguments fixes the field numbers used in the tables: 0 mixed, 1 http, 2 socks,
// 3 redir, 4 tproxy.
QStringList configPortTexts(const char *mixed, const char *http, const char *socks, const char *redir, const char *tproxy)
{
    return {QString::fromUtf8(mixed), QString::fromUtf8(http), QString::fromUtf8(socks), QString::fromUtf8(redir),
            QString::fromUtf8(tproxy)};
}

} // namespace

TEST(ConfigRules, ValidatePortChecksInOrderOverShownAndHiddenFields)
{
    // The field is an index into the five texts, and an empty expected text means the port is
    // accepted.
    struct Case {
        QStringList texts;
        int field;
        const char *expected;
    };
    // Checks run from empty to not a number, then range, then conflict. Zero turns a port off
    // everywhere but in field 0, where it is out of range. Conflicts compare numbers, not texts,
    // so "07892" clashes with "7892", and each of the two fields reports it when asked.
    const Case cases[] = {
        {configPortTexts("", "0", "0", "0", "0"), 0, "Mixed Port cannot be empty"},
        {configPortTexts("78a2", "0", "0", "0", "0"), 0, "Mixed Port must be a number"},
        {configPortTexts("0", "0", "0", "0", "0"), 0, "Mixed Port must be between 1024 and 49151"},
        {configPortTexts("7892", "0", "0", "0", "0"), 1, ""},                      // zero means off
        {configPortTexts("7892", "0", "0", "0", "0"), 2, ""},                      // two zeros never conflict
        {configPortTexts("7892", "00", "0", "0", "0"), 1, ""},                     // a zero written twice is still off
        {configPortTexts("1023", "0", "0", "0", "0"), 0, "Mixed Port must be between 1024 and 49151"},
        {configPortTexts("1024", "0", "0", "0", "0"), 0, ""},
        {configPortTexts("49151", "0", "0", "0", "0"), 0, ""},
        {configPortTexts("49152", "0", "0", "0", "0"), 0, "Mixed Port must be between 1024 and 49151"},
        {configPortTexts("7892", "0", "49152", "0", "0"), 2, "Socks Port must be between 1024 and 49151"},
        {configPortTexts("7890", "0", "7890", "0", "0"), 0, "Please enter a different port"}, // socks is hidden
        {configPortTexts("7890", "0", "7890", "0", "0"), 2, "Please enter a different port"},
        {configPortTexts("07892", "7892", "0", "0", "0"), 0, "Please enter a different port"}, // leading zeros
        {configPortTexts("7892", "07892", "0", "0", "0"), 1, "Please enter a different port"},
        {configPortTexts("7892", "7893", "7894", "7895", "7896"), 4, ""},
        {configPortTexts("7892", "0", "", "0", "0"), 2, "Socks Port cannot be empty"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(validatePort(c.field, c.texts), QString::fromUtf8(c.expected))
            << c.texts.join(QLatin1Char(',')).toStdString() << " field " << c.field;
}

TEST(ConfigRules, PortsAreWrittenAllOrNoneAndResetToDefaults)
{
    PatchClashConfig config;
    config.logLevel = LogLevel::debug;
    // A single bad field rejects the whole form: 80 is below 1024, so the four valid fields before
    // it are not returned either.
    EXPECT_FALSE(parsePorts(configPortTexts("7892", "0", "0", "0", "80")));
    const auto ports = parsePorts(configPortTexts("07893", "0", "1080", "0", "0"));
    ASSERT_TRUE(ports);
    // Only the ports are replaced. "07893" is stored as the number 7893, and the log level set
    // above passes through unchanged.
    const PatchClashConfig written = withPorts(config, *ports);
    EXPECT_EQ(written.mixedPort, 7893);
    EXPECT_EQ(written.socksPort, 1080);
    EXPECT_EQ(written.logLevel, LogLevel::debug);
    // Values other than the defaults, so that the reset below has something to undo.
    config.port = 8080;
    config.redirPort = 9000;
    const PatchClashConfig reset = withDefaultPorts(config);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((std::array{reset.mixedPort, reset.port, reset.socksPort, reset.redirPort, reset.tproxyPort}),
              (std::array{7892, 0, 0, 0, 0}));
}

TEST(ConfigRules, TextValidatorsAndNormalisers)
{
    // Validators and normalisers share one table because both take a text and return one. For a
    // validator the expected text is the error, empty when the input is accepted; for a normaliser
    // it is the cleaned value.
    struct Case {
        std::function<QString(const QString &)> check;
        const char *text;
        const char *expected;
    };
    // The keep-alive interval may be zero or negative and is limited only by a 32-bit signed
    // integer: 2147483647 passes, while 2147483648 is reported as not a number. The guard interval
    // includes both of its ends, so 5 and 600 pass where 4 and 601 fail. An account name loses its
    // colons as well as the outer blanks, so " :: " ends up empty; a password keeps its colon.
    const Case cases[] = {
        {keepAliveError, "", "Interval cannot be empty"},
        {keepAliveError, "3o", "Interval must be a number"},
        {keepAliveError, "-5", ""},
        {keepAliveError, "0", ""},
        {keepAliveError, "2147483647", ""},
        {keepAliveError, "2147483648", "Interval must be a number"}, // beyond the field
        {keepAliveError, "99999999999", "Interval must be a number"},
        {testUrlError, "", "Test url cannot be empty"},
        {testUrlError, "gstatic.com/generate_204", "Test url must be a url"},
        {testUrlError, "https://cp.example.com/generate_204", ""},
        {guardIntervalError, "", "Guard interval cannot be empty"},
        {guardIntervalError, "ten", "Guard interval must be a number"},
        {guardIntervalError, "4", "Seconds between checks (5–600). Default 30."},
        {guardIntervalError, "601", "Seconds between checks (5–600). Default 30."},
        {guardIntervalError, "5", ""},
        {guardIntervalError, "600", ""},
        {normaliseAccount, "  us:er:  ", "user"},
        {normaliseAccount, " :: ", ""},
        {normalisePassword, "  p:w  ", "p:w"},
        {normaliseInterfaceName, "  en0 ", "en0"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.check(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
    EXPECT_EQ(parseKeepAlive(QStringLiteral("-5")), -5);
    EXPECT_EQ(guardIntervalValue(QStringLiteral("600")), 600);
    EXPECT_EQ(guardIntervalValue(QStringLiteral("30")), 30);
}

TEST(ConfigRules, AuthenticationDrawsSecretsOnlyWhenSwitchedOnWithoutAUserName)
{
    // The source is passed in as a function of the length. This one is random, so the checks below
    // cover lengths and characters rather than exact values.
    const SecretSource secure = [](int length) { return generateRandomSecret(length); };
    const QRegularExpression alnum(QStringLiteral("^[A-Za-z0-9]+$"));

    // With no user name yet, switching on draws both secrets: 8 characters for the name and 16 for
    // the password.
    const AuthenticationProps fresh = switchAuthentication(AuthenticationProps{}, true, secure);
    EXPECT_TRUE(fresh.enable);
    EXPECT_EQ(fresh.username.size(), 8);
    EXPECT_EQ(fresh.password.size(), 16);
    EXPECT_TRUE(alnum.match(fresh.username).hasMatch());
    EXPECT_TRUE(alnum.match(fresh.password).hasMatch());

    // An existing user name stops the drawing, so even the two-letter password stays as it was.
    const AuthenticationProps kept = switchAuthentication({false, QStringLiteral("me"), QStringLiteral("pw")}, true, secure);
    EXPECT_EQ(kept, (AuthenticationProps{true, QStringLiteral("me"), QStringLiteral("pw")}));

    // Switching off clears only the flag. The name and password remain, so switching on again
    // finds a user name and keeps them.
    const AuthenticationProps off = switchAuthentication(fresh, false, secure);
    EXPECT_FALSE(off.enable);
    EXPECT_EQ(off.username, fresh.username);
    EXPECT_EQ(off.password, fresh.password);
}

TEST(ConfigRules, CampusMasksHideNamesAndAddresses)
{
    // One group of stars stands for each part between dots, empty parts included: "a..b" has three
    // parts and gives three groups. An empty host still gives one group.
    const std::pair<const char *, const char *> hosts[] = {
        {"api.example.com", "****.****.****"}, {"localhost", "****"}, {"", "****"}, {"a..b", "****.****.****"}};
    for (const auto &[host, masked] : hosts)
        EXPECT_EQ(maskHostName(QString::fromUtf8(host)), QString::fromUtf8(masked)) << host;
    // A colon selects the form with four stars per group. Other non-empty text gets the dotted
    // form with four groups even when it has no dots, as "host" shows, and an empty address gives
    // a single group.
    const std::pair<const char *, const char *> addresses[] = {
        {"", "***"}, {"10.0.0.1", "***.***.***.***"}, {"2001:db8::1", "****:****:****:****"}, {"host", "***.***.***.***"}};
    for (const auto &[address, masked] : addresses)
        EXPECT_EQ(maskHostAddress(QString::fromUtf8(address)), QString::fromUtf8(masked)) << address;
}

TEST(ConfigRules, SwitchRowsMapToTheirEnumerations)
{
    // Each switch is checked in both directions, so a stored mode reads back as the same switch
    // position.
    EXPECT_EQ(findProcessFor(false), FindProcessMode::off);
    EXPECT_EQ(findProcessFor(true), FindProcessMode::always);
    EXPECT_TRUE(findProcessOn(FindProcessMode::always));
    EXPECT_FALSE(findProcessOn(FindProcessMode::off));
    EXPECT_EQ(geodataLoaderFor(false), GeodataLoader::standard);
    EXPECT_EQ(geodataLoaderFor(true), GeodataLoader::memconservative);
    EXPECT_TRUE(geodataLowMemoryOn(GeodataLoader::memconservative));
    EXPECT_FALSE(geodataLowMemoryOn(GeodataLoader::standard));
}

TEST(ConfigRules, SsidDialogChecksAndTheListAfterASubmit)
{
    // "Home" is listed twice on purpose, to show below what a submit does with duplicates.
    const QStringList list{QStringLiteral("Home"), QStringLiteral("Office"), QStringLiteral("Home"), QStringLiteral("Cafe")};
    EXPECT_EQ(ssidError(list, QString(), std::nullopt), QStringLiteral("SSID cannot be empty"));
    EXPECT_EQ(ssidError(list, QStringLiteral("Office"), std::nullopt), QStringLiteral("Current SSID already exists"));
    // The name being edited does not count as a clash with itself, but renaming "Cafe" to "Office"
    // does clash.
    EXPECT_EQ(ssidError(list, QStringLiteral("Office"), QStringLiteral("Office")), QString());
    EXPECT_EQ(ssidError(list, QStringLiteral("Office"), QStringLiteral("Cafe")), QStringLiteral("Current SSID already exists"));
    EXPECT_EQ(ssidError(list, QStringLiteral(" Office"), std::nullopt), QString()); // blanks are part of a name

    // No editing name means an add, no text means the dialog was dismissed, and no expected list
    // means there is nothing to store.
    struct Case {
        std::optional<QString> editing;
        std::optional<QString> text;
        std::optional<QStringList> expected;
    };
    // A submit that changes something also removes duplicates. Adding "Lab" leaves one "Home" in
    // its first place and appends the new name. Renaming "Home" drops both entries and puts
    // "House" last, after "Office" and "Cafe".
    const Case cases[] = {
        {std::nullopt, std::nullopt, std::nullopt},                        // dismissed
        {QStringLiteral("Office"), QStringLiteral("Office"), std::nullopt}, // unchanged
        {std::nullopt, QStringLiteral("Lab"),
         QStringList{QStringLiteral("Home"), QStringLiteral("Office"), QStringLiteral("Cafe"), QStringLiteral("Lab")}},
        {QStringLiteral("Home"), QStringLiteral("House"),
         QStringList{QStringLiteral("Office"), QStringLiteral("Cafe"), QStringLiteral("House")}}, // moves to the end
    };
    for (const Case &c : cases)
        EXPECT_EQ(ssidsAfterSubmit(list, c.editing, c.text), c.expected) << c.text.value_or(QStringLiteral("<none>")).toStdString();
}

TEST(ConfigRules, SsidSelectionDeleteAndReorder)
{
    const QStringList list{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    QSet<QString> selection = toggledSelection({}, QStringLiteral("B"));
    EXPECT_EQ(selection, QSet<QString>{QStringLiteral("B")});
    EXPECT_TRUE(toggledSelection(selection, QStringLiteral("B")).isEmpty());
    // A partial selection, here only "B", is completed to all three names. Only when everything is
    // already selected does the same call clear it.
    const QSet<QString> all = selectAllToggled(selection, list);
    EXPECT_EQ(all.size(), 3);
    EXPECT_TRUE(selectAllToggled(all, list).isEmpty());
    EXPECT_EQ(withoutSelected(list, {QStringLiteral("A"), QStringLiteral("C")}), QStringList{QStringLiteral("B")});
    // The target is the index after the item has been taken out: without "A" the list is B, C, and
    // inserting at 2 gives B, C, A.
    EXPECT_EQ(movedSsid(list, 0, 2), (QStringList{QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("A")}));
    EXPECT_EQ(movedSsid(list, 2, 0), (QStringList{QStringLiteral("C"), QStringLiteral("A"), QStringLiteral("B")}));
    // A source index past the end leaves the list as it is.
    EXPECT_EQ(movedSsid(list, 5, 0), list);
}

TEST(ConfigRules, PermissionAnswersChooseTheFollowUp)
{
    // A plain denial leads to a message, while a permanent one leads to the settings. The two
    // answers must stay distinct for this choice to work.
    EXPECT_EQ(followUpFor(WifiSsidPermission::granted), LocationPermissionFollowUp::none);
    EXPECT_EQ(followUpFor(WifiSsidPermission::denied), LocationPermissionFollowUp::showDeniedMessage);
    EXPECT_EQ(followUpFor(WifiSsidPermission::permanentlyDenied), LocationPermissionFollowUp::openSettings);
}

} // namespace configrules
