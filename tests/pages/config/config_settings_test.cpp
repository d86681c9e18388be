// The settings rows' bindings over real cells: each row hears only its own
// field, writes a copy of the record as it is at the moment of the write, and
// the special writes (authentication, ports, DNS reset) change only their part.
#include "pages/config/config_settings.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// A new fixture is built for each test, so no write leaks from one test into the next. `sources`
// must stay declared before `settings`, because members are initialised in that order and
// `settings` is built from it.
struct ConfigSettingsFixture : ::testing::Test {
    std::shared_ptr<ConfigSources> sources = ConfigSources::standalone();
    ConfigSettings settings{sources};
};

} // namespace

TEST_F(ConfigSettingsFixture, ARowHearsOnlyItsOwnField)
{
    // Both bindings read the same record, so a write to either one replaces the record under both.
    // The two spies tell whether a binding compares its own field or just repeats every change of
    // the record.
    ConfigCellBinding *ipv6 = settings.binding(QStringLiteral("ipv6"));
    ConfigCellBinding *logLevel = settings.binding(QStringLiteral("logLevel"));
    ASSERT_TRUE(ipv6 && logLevel);
    EXPECT_EQ(settings.binding(QStringLiteral("ipv6")), ipv6); // made once
    QSignalSpy ipv6Changes(ipv6, &ConfigCellBinding::valueChanged);
    QSignalSpy levelChanges(logLevel, &ConfigCellBinding::valueChanged);

    logLevel->write(QStringLiteral("debug"));
    EXPECT_EQ(sources->patchClashConfig->value().logLevel, LogLevel::debug);
    EXPECT_EQ(levelChanges.count(), 1);
    EXPECT_EQ(ipv6Changes.count(), 0);

    ipv6->write(false);
    EXPECT_FALSE(sources->patchClashConfig->value().ipv6);
    EXPECT_EQ(ipv6Changes.count(), 1);
    EXPECT_EQ(levelChanges.count(), 1);

    // The enum still holds `debug` from the write above, so a name that matches no level neither
    // clears the field nor falls back to a default.
    logLevel->write(QStringLiteral("loud")); // not a level: nothing written
    EXPECT_EQ(sources->patchClashConfig->value().logLevel, LogLevel::debug);
}

// `portTexts()` gives a snapshot and `submitPorts()` takes the edited snapshot back. In between,
// two fields outside it change. If the submit wrote back a record remembered from the opening,
// `tcpConcurrent` and `keepAliveInterval` would return to their old values.
TEST_F(ConfigSettingsFixture, WritesKeepAFieldChangedMeanwhile)
{
    // The ports dialog opens with the texts of that moment ...
    const QStringList texts = settings.portTexts();
    // Positions matter here: the checks below show that index 0 is the mixed port and index 2 the
    // SOCKS port. A port that is off appears as "0", not as an empty text.
    EXPECT_EQ(texts, (QStringList{QStringLiteral("7892"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
                                  QStringLiteral("0")}));
    // ... another row changes its field while it is open ...
    settings.binding(QStringLiteral("tcpConcurrent"))->write(false);
    settings.binding(QStringLiteral("keepAliveInterval"))->write(QStringLiteral("-5"));
    // ... and the submit writes the five ports into the record as it is now.
    QStringList edited = texts;
    // The text is read as a decimal number, so the leading zero is dropped and "07890" is stored
    // as 7890.
    edited[0] = QStringLiteral("07890");
    edited[2] = QStringLiteral("1080");
    EXPECT_TRUE(settings.submitPorts(edited));
    const PatchClashConfig &p = sources->patchClashConfig->value();
    EXPECT_EQ(p.mixedPort, 7890);
    EXPECT_EQ(p.socksPort, 1080);
    EXPECT_FALSE(p.tcpConcurrent);
    EXPECT_EQ(p.keepAliveInterval, -5);

    // Index 0 still holds "07890", so the mixed and SOCKS ports would both be 7890. The comparison
    // is by number, not by text. Repeated zeros are no conflict: the submit above passed with
    // three of them.
    edited[2] = QStringLiteral("7890");
    EXPECT_FALSE(settings.submitPorts(edited)); // a conflict writes nothing
    EXPECT_EQ(sources->patchClashConfig->value().socksPort, 1080);

    // The mixed port goes back to 7892 and SOCKS to 0, while `tcpConcurrent` keeps the false
    // written earlier. The reset therefore covers the ports and not the whole record.
    settings.resetPorts();
    EXPECT_EQ(sources->patchClashConfig->value().mixedPort, 7892);
    EXPECT_EQ(sources->patchClashConfig->value().socksPort, 0);
    EXPECT_FALSE(sources->patchClashConfig->value().tcpConcurrent);
}

TEST_F(ConfigSettingsFixture, AuthenticationRowsWriteOnlyTheirPart)
{
    // A predictable generator makes the created credentials comparable: it returns as many "x" as
    // the length asked for, so the result also shows which lengths were requested.
    sources->secret = [](int length) { return QString(length, QLatin1Char('x')); };
    ConfigSettings scripted(sources);
    // `systemProxy` serves as a marker in the same record. It has to be still false after all the
    // authentication writes below.
    sources->networkSetting->update([](NetworkProps n) {
        n.systemProxy = false;
        return n;
    });

    scripted.setAuthentication(true);
    AuthenticationProps auth = sources->networkSetting->value().authentication;
    // Switching on with no credentials stored creates both: 8 characters for the account and 16
    // for the password.
    EXPECT_EQ(auth, (AuthenticationProps{true, QString(8, QLatin1Char('x')), QString(16, QLatin1Char('x'))}));

    ConfigCellBinding *account = scripted.binding(QStringLiteral("account"));
    // " :: " counts as empty because nothing is left once colons and surrounding blanks are taken
    // away.
    EXPECT_EQ(account->emptyError(QStringLiteral(" :: "), QStringLiteral("Account")), QStringLiteral("Account cannot be empty"));
    // Credentials are joined as "account:password", so a colon inside the account would shift the
    // split. The write drops it along with the outer blanks: "  me:you " becomes "meyou".
    account->write(QStringLiteral("  me:you "));
    scripted.binding(QStringLiteral("password"))->write(QStringLiteral("  s3cret "));
    // Off and on again must keep what the user typed. Credentials are generated only where none
    // are stored, otherwise the "x" strings would come back here.
    scripted.setAuthentication(false);
    scripted.setAuthentication(true);
    auth = sources->networkSetting->value().authentication;
    EXPECT_EQ(auth, (AuthenticationProps{true, QStringLiteral("meyou"), QStringLiteral("s3cret")}));
    EXPECT_FALSE(sources->networkSetting->value().systemProxy);
    EXPECT_EQ(auth.credentials(), QStringList{QStringLiteral("meyou:s3cret")});
}

TEST_F(ConfigSettingsFixture, OptionsListsAndMapsRoundTrip)
{
    ConfigCellBinding *ua = settings.binding(QStringLiteral("globalUa"));
    // An empty text means "no user agent set" and is stored as `nullopt`, not as an empty string.
    ua->write(QString());
    EXPECT_EQ(sources->patchClashConfig->value().globalUa, std::nullopt);

    // These two rows are switches over enum fields, so the boolean is translated on writing: false
    // becomes `off` for the one and `standard` for the other.
    settings.binding(QStringLiteral("findProcess"))->write(false);
    settings.binding(QStringLiteral("geodataLowMemory"))->write(false);
    EXPECT_EQ(sources->patchClashConfig->value().findProcessMode, FindProcessMode::off);
    EXPECT_EQ(sources->patchClashConfig->value().geodataLoader, GeodataLoader::standard);

    ConfigCellBinding *hosts = settings.binding(QStringLiteral("hosts"));
    // The names are given in reverse alphabetical order on purpose: a sorted map would return
    // "a.example" first, and the order the user arranged would be lost.
    hosts->write(QVariantList{QVariantList{QStringLiteral("b.example"), QStringLiteral("10.0.0.2")},
                              QVariantList{QStringLiteral("a.example"), QStringLiteral("::1")}});
    EXPECT_EQ(sources->patchClashConfig->value().hosts.keys(), (QStringList{QStringLiteral("b.example"), QStringLiteral("a.example")}));
    EXPECT_EQ(hosts->value().toList().size(), 2);

    // A dotted name reaches into the nested DNS record, here two levels down.
    settings.binding(QStringLiteral("dns.fallbackFilter.domain"))->write(QStringList{QStringLiteral("+.a")});
    settings.binding(QStringLiteral("dns.enhancedMode"))->write(QStringLiteral("redirHost"));
    EXPECT_EQ(sources->patchClashConfig->value().dns.fallbackFilter.domain, QStringList{QStringLiteral("+.a")});
    EXPECT_EQ(sources->patchClashConfig->value().dns.enhancedMode, DnsMode::redirHost);

    // `interfaceNameCustom` is derived from the mode, so it turns true before this test has
    // written any name.
    settings.binding(QStringLiteral("interfaceNameMode"))->write(QStringLiteral("custom"));
    EXPECT_TRUE(settings.binding(QStringLiteral("interfaceNameCustom"))->value().toBool());
    settings.binding(QStringLiteral("interfaceName"))->write(QStringLiteral("  utun3 "));
    EXPECT_EQ(sources->patchClashConfig->value().interfaceName, QStringLiteral("utun3"));

    // This row lives in `networkSetting` rather than in `patchClashConfig`, and its text is stored
    // as a number.
    settings.binding(QStringLiteral("proxyGuardDuration"))->write(QStringLiteral("600"));
    EXPECT_EQ(sources->networkSetting->value().proxyGuardDuration, 600);
}

TEST_F(ConfigSettingsFixture, DnsResetRestoresTheRecordAndLeavesTheOverride)
{
    // The override switch is a cell of its own beside the DNS record. It and `allowLan` are set to
    // values that a reset reaching too far would disturb.
    sources->overrideDns->set(true);
    settings.binding(QStringLiteral("dns.listen"))->write(QStringLiteral("127.0.0.1:53"));
    settings.binding(QStringLiteral("dns.fallbackFilter.geoip"))->write(false);
    settings.binding(QStringLiteral("allowLan"))->write(true);
    settings.resetDns();
    EXPECT_EQ(sources->patchClashConfig->value().dns, Dns());
    EXPECT_TRUE(sources->patchClashConfig->value().allowLan);
    EXPECT_TRUE(sources->overrideDns->value());
}

TEST_F(ConfigSettingsFixture, TestUrlIsReadOnlyWhileTheRemoteOneIsSet)
{
    // This binding has no field of its own to write: it answers whether the remote test URL holds
    // anything besides blanks, so three spaces still count as unset.
    ConfigCellBinding *remoteSet = settings.binding(QStringLiteral("remoteTestUrlSet"));
    EXPECT_FALSE(remoteSet->value().toBool());
    RemoteConfig remote;
    remote.testUrl = QStringLiteral("   ");
    sources->remoteConfig->set(remote);
    EXPECT_FALSE(remoteSet->value().toBool());
    remote.testUrl = QStringLiteral("https://probe.example/204");
    // The spy is attached after the blank value was set, so the single signal it counts is the
    // change from false to true.
    QSignalSpy changes(remoteSet, &ConfigCellBinding::valueChanged);
    sources->remoteConfig->set(remote);
    EXPECT_TRUE(remoteSet->value().toBool());
    EXPECT_EQ(changes.count(), 1);
}
