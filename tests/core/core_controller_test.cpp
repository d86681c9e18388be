// The core facade against the stand-in core: each operation's method,
// arguments and answer, what an absent answer becomes, the home and geo
// preparation, and the checks of "getConfig".

#include "common/config_encryption.h"
#include "core_calls_support.h"

#include <QDir>
#include <QTcpServer>

#include <functional>

namespace {

class CoreControllerTest : public RunningCoreTest {
protected:
    // What a task ended with, as one line: its value or the error's code/text.
    template <typename T>
    QString outcomeOf(QCoro::Task<T> task, const std::function<QString(const T &)> &show)
    {
        // Callers name T themselves, as in outcomeOf<bool>: a lambda converts to the std::function
        // parameter only when T does not have to be deduced from it.
        auto outcome = finish(std::move(task));
        // A task that never ended has neither value nor error, so this comes before both are
        // looked at.
        if (!outcome->done)
            return QStringLiteral("hung");
        if (outcome->error) {
            // The core's own exception is shown by its code alone, so a row can expect "throws
            // no_response" whatever the message says. Other errors are shown by their text.
            if (const auto *e = outcome->template errorAs<CoreMethodException>())
                return QStringLiteral("throws ") + e->code();
            return QStringLiteral("throws ") + outcome->errorText();
        }
        return show(*outcome->value);
    }
    // Chosen when no template argument is given: tasks without a value have nothing to show, so
    // success reads "done".
    QString outcomeOf(QCoro::Task<> task)
    {
        auto outcome = finish(std::move(task));
        if (!outcome->done)
            return QStringLiteral("hung");
        if (const auto *e = outcome->errorAs<CoreMethodException>())
            return QStringLiteral("throws ") + e->code();
        return outcome->error ? QStringLiteral("throws ") + outcome->errorText() : QStringLiteral("done");
    }

    void writeFile(const QString &path, const QByteArray &bytes)
    {
        // The parent directories may not exist yet, and opening a file for writing does not create
        // them. The file is closed when the method returns, so the core can read all of it
        // afterwards.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // The quotes make an empty answer visible as "", which is how the operations below report
    // success; a non-empty text is the core's complaint.
    static QString text(const QString &v) { return QStringLiteral("\"") + v + QStringLiteral("\""); }
    static QString boolText(const bool &v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
    static QString trafficText(const Traffic &t) { return QStringLiteral("traffic %1 %2").arg(t.up).arg(t.down); }
    template <typename L>
    static QString countText(const L &list) { return QStringLiteral("%1 items").arg(list.size()); }
    template <typename O>
    static QString optionalText(const std::optional<O> &v) { return v ? QStringLiteral("some") : QStringLiteral("none"); }
};

// PORT and CLOSED are placeholders for port numbers known only at run time. Auto has two members
// and Pick three, one of them Auto itself; the group sizes checked in the last test follow from
// this.
const char *kProfileYaml = R"(mixed-port: 7890
proxies:
  - {name: near, type: ss, server: 127.0.0.1, port: PORT}
  - {name: closed, type: ss, server: 127.0.0.1, port: CLOSED}
  - {name: far, type: vmess, server: far.example, port: 443}
proxy-groups:
  - {name: Auto, type: url-test, proxies: [near, far]}
  - {name: Pick, type: select, proxies: [Auto, far, near]}
proxy-providers:
  remote: {type: http, url: "http://127.0.0.1:1/sub", path: ./p.yaml}
rules:
  - MATCH,Pick
)";

} // namespace

TEST_F(CoreControllerTest, EveryOperationMapsAnAbsentAnswerByItsRule)
{
    Json methods = Json::object();
    for (const char *name : {"initClash", "getIsInit", "setupConfig", "updateConfig", "getConfig", "validateConfigBytes",
                             "getProxies", "changeProxy", "getTraffic", "getTotalTraffic", "asyncTestDelay", "getConnections",
                             "closeConnections", "resetConnections", "closeConnection", "getExternalProviders",
                             "getExternalProvider", "updateGeoData", "startListener", "stopListener", "clearEffect", "crash"})
        methods[name] = {{"result", nullptr}};
    startCore({{"methods", methods}});
    // getConfig looks for the profile file before it asks the core. Without a file for id 5 its
    // row would end in "Profile file not found" and never reach the null answer.
    writeFile(appPath().getProfilePathForId(5), "proxies: []\n");

    struct Row {
        // The call is wrapped in a function so that it starts only when its row is reached;
        // building the table sends nothing.
        const char *operation;
        std::function<QString()> run;
        const char *expected;
    };
    // Taken after startCore, which creates the controller. The rows keep this reference and run
    // within this test.
    auto &c = *controller;
    // The rule follows the result type: booleans fall back to false, lists to empty, traffic to
    // zeros, optionals to none, and tasks without a value just end. Operations that answer with a
    // text throw no_response, since an empty text would read as success; getConfig has its own
    // code, empty_result.
    const std::vector<Row> rows = {
        {"init", [&] { return outcomeOf<bool>(c.init(14), boolText); }, "false"},
        {"isInit", [&] { return outcomeOf<bool>(c.isInit(), boolText); }, "false"},
        {"setupConfig", [&] { return outcomeOf<QString>(c.setupConfig({}), text); }, "throws no_response"},
        {"setupConfigRaw", [&] { return outcomeOf<QString>(c.setupConfigRaw({}), text); }, "throws no_response"},
        {"updateConfig", [&] { return outcomeOf<QString>(c.updateConfig({}), text); }, "throws no_response"},
        {"getConfig", [&] { return outcomeOf<Json>(c.getConfig(5), [](const Json &j) { return QString::fromStdString(j.dump()); }); },
         "throws empty_result"},
        {"validateConfigBytes", [&] { return outcomeOf<QString>(c.validateConfigBytes("a: 1"), text); }, "throws no_response"},
        {"getProxiesGroups",
         [&] { return outcomeOf<QList<Group>>(c.getProxiesGroups({}, {}, {}, ProxiesSortType::none), countText<QList<Group>>); },
         "0 items"},
        {"changeProxy", [&] { return outcomeOf<QString>(c.changeProxy({}), text); }, "throws no_response"},
        {"getTraffic", [&] { return outcomeOf<Traffic>(c.getTraffic(true), trafficText); }, "traffic 0 0"},
        {"getTotalTraffic", [&] { return outcomeOf<Traffic>(c.getTotalTraffic(false), trafficText); }, "traffic 0 0"},
        {"getDelay", [&] { return outcomeOf<std::optional<Delay>>(c.getDelay("u", "p"), optionalText<Delay>); }, "none"},
        {"getConnections", [&] { return outcomeOf<QList<TrackerInfo>>(c.getConnections(), countText<QList<TrackerInfo>>); }, "0 items"},
        {"closeConnections", [&] { return outcomeOf(c.closeConnections()); }, "done"},
        {"resetConnections", [&] { return outcomeOf(c.resetConnections()); }, "done"},
        {"closeConnection", [&] { return outcomeOf(c.closeConnection("x")); }, "done"},
        {"getExternalProviders",
         [&] { return outcomeOf<QList<ExternalProvider>>(c.getExternalProviders(), countText<QList<ExternalProvider>>); }, "0 items"},
        {"getExternalProvider",
         [&] { return outcomeOf<std::optional<ExternalProvider>>(c.getExternalProvider("x"), optionalText<ExternalProvider>); }, "none"},
        {"updateGeoData", [&] { return outcomeOf<QString>(c.updateGeoData("ASN"), text); }, "throws no_response"},
        {"startListener", [&] { return outcomeOf<bool>(c.startListener(), boolText); }, "false"},
        {"stopListener", [&] { return outcomeOf<bool>(c.stopListener(), boolText); }, "false"},
        {"clearEffect", [&] { return outcomeOf<QString>(c.clearEffect(5), text); }, "throws no_response"},
        {"crash", [&] { return outcomeOf(c.crash()); }, "done"},
    };
    for (const Row &row : rows)
        EXPECT_EQ(row.run(), QString::fromLatin1(row.expected)) << row.operation;
    // Sent without waiting: nothing comes back, nothing fails.
    c.resetTraffic();
    c.startLog();
    c.stopLog();
    // One more awaited call after the three unwaited ones turns the event loop again, so trouble
    // they caused on the connection has a chance to show.
    EXPECT_EQ(outcomeOf<bool>(c.isInit(), boolText), QStringLiteral("false"));
}

// A wrong type is treated differently from null: null falls back to a default, while a text for a
// boolean or a list for traffic has to throw. Only the start of the error is compared, as its
// wording is not part of the rule.
TEST_F(CoreControllerTest, AnswersOfTheWrongTypeFail)
{
    startCore({{"methods", {{"getIsInit", {{"result", "yes"}}}, {"getTraffic", {{"result", Json::array()}}}}}});
    EXPECT_TRUE(outcomeOf<bool>(controller->isInit(), boolText).startsWith(QStringLiteral("throws ")));
    EXPECT_TRUE(outcomeOf<Traffic>(controller->getTraffic(false), trafficText).startsWith(QStringLiteral("throws ")));
    EXPECT_EQ(outcomeOf<QList<TrackerInfo>>(controller->getConnections(), countText<QList<TrackerInfo>>), QStringLiteral("0 items"));
}

TEST_F(CoreControllerTest, InitPreparesHomeCopiesOnlyMissingGeoFilesAndInitialises)
{
    startCore();
    qputenv("USER", "tester");
    const QString homeDir = home.filePath(QStringLiteral("support"));
    // Moves the support directory to a subfolder that does not exist yet, so that the file count
    // at the end covers just what this test and init put there.
    qputenv("DRAVIK_SUPPORT_DIR", QFile::encodeName(homeDir));
    AppPath::reload();
    // One geo file is present with its own content and one is present but empty. Both must survive
    // init: a file counts as missing only when it is not there, not when it is empty.
    writeFile(homeDir + QStringLiteral("/GEOIP.dat"), "mine");
    writeFile(homeDir + QStringLiteral("/ASN.mmdb"), "");

    EXPECT_EQ(outcomeOf<bool>(controller->isInit(), boolText), QStringLiteral("false"));
    EXPECT_EQ(outcomeOf<bool>(controller->init(14), boolText), QStringLiteral("true"));
    EXPECT_EQ(outcomeOf<bool>(controller->isInit(), boolText), QStringLiteral("true"));
    // Three calls have been made by now, yet only one command was run, the one from init. Its last
    // argument is the directory; the arguments before it are left unchecked.
    ASSERT_EQ(commands.calls.size(), 1);
    EXPECT_EQ(commands.calls[0].first, QStringLiteral("chmod"));
    EXPECT_EQ(commands.calls[0].second.last(), homeDir);

    // The marker tells a file that cannot be opened from an empty one. ASN.mmdb is expected to
    // read as empty, which a plain empty result for both cases could not prove.
    auto read = [&](const QString &name) {
        QFile f(homeDir + QStringLiteral("/") + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    };
    // The copy is compared with the bundled resource byte by byte, so a shortened copy fails too.
    QFile asset(QStringLiteral(":/assets/data/GEOSITE.dat"));
    ASSERT_TRUE(asset.open(QIODevice::ReadOnly));
    EXPECT_EQ(read(QStringLiteral("GEOSITE.dat")), asset.readAll());
    EXPECT_EQ(read(QStringLiteral("GEOIP.dat")), QByteArray("mine"));
    EXPECT_EQ(read(QStringLiteral("ASN.mmdb")), QByteArray());
    EXPECT_NE(read(QStringLiteral("GEOIP.metadb")), QByteArray("<missing>"));

    // Only the one missing file is copied again; no temporary is left.
    QFile::remove(homeDir + QStringLiteral("/GEOSITE.dat"));
    // This init meets a core that is already initialised, and must still succeed and bring the
    // file back.
    EXPECT_EQ(outcomeOf<bool>(controller->init(14), boolText), QStringLiteral("true"));
    EXPECT_NE(read(QStringLiteral("GEOSITE.dat")), QByteArray("<missing>"));
    // The two files written by the test plus GEOSITE.dat and GEOIP.metadb make four; a temporary
    // left by either copy would make five.
    EXPECT_EQ(QDir(homeDir).entryList(QDir::Files).size(), 4);
}

TEST_F(CoreControllerTest, AMissingAssetFailsInitAfterLogging)
{
    startCore();
    IpcLogCapture log;
    QTemporaryDir assets;
    // Three of the four geo files are provided and GEOSITE.dat is left out, so the copy fails on
    // that one alone.
    for (const char *name : {"GEOIP.metadb", "GEOIP.dat", "ASN.mmdb"})
        writeFile(assets.filePath(QString::fromLatin1(name)), "x");
    controller->setGeoAssetRootForTesting(assets.path() + QStringLiteral("/"));
    EXPECT_TRUE(outcomeOf<bool>(controller->init(14), boolText).startsWith(QStringLiteral("throws Unable to read asset")));
    // The error is both logged, exactly once, and thrown to the caller.
    EXPECT_EQ(log.count(QStringLiteral("Failed to initialize geo data: "), LogLevel::error), 1);
    // Geo files are prepared before the core is asked to initialise, so after the failure it must
    // still report false.
    EXPECT_EQ(outcomeOf<bool>(controller->isInit(), boolText), QStringLiteral("false"));
}

TEST_F(CoreControllerTest, GetConfigChecksAndRuleHandling)
{
    struct Case {
        Json answer;
        QString expected;
    };
    // These cases call the static check directly and need no core. An empty proxies list is
    // refused when only groups are beside it, but accepted when proxy-providers has an entry. The
    // core's "rule" comes out as "rules": {"proxies":[1],"rule":["MATCH,DIRECT"]} becomes
    // {"proxies":[1],"rules":["MATCH,DIRECT"]}.
    const QList<Case> cases = {
        {nullptr, "throws empty_result Core returned an empty config result"},
        {Json::object(), "throws getConfig returned empty config"},
        {{{"proxies", Json::array()}, {"proxy-groups", Json::array()}}, "throws getConfig has no proxies"},
        {{{"proxies", Json::array()}, {"proxy-providers", {{"p", 1}}}}, R"({"proxies":[],"proxy-providers":{"p":1}})"},
        {{{"proxies", {1}}, {"rule", {"MATCH,DIRECT"}}}, R"({"proxies":[1],"rules":["MATCH,DIRECT"]})"},
        // An existing "rules" is kept when "rule" is absent.
        {{{"rules", {"A"}}, {"proxies", {1}}}, R"({"rules":["A"],"proxies":[1]})"},
    };
    for (const Case &c : cases) {
        QString got;
        try {
            got = QString::fromStdString(CoreController::validatedConfig(c.answer).dump());
        } catch (const CoreMethodException &e) {
            // The message is shown as well as the code here, unlike in outcomeOf, so the wording
            // of empty_result is fixed by this test.
            got = QStringLiteral("throws ") + e.code() + QStringLiteral(" ") + e.message();
        } catch (const std::exception &e) {
            got = QStringLiteral("throws ") + exceptionText(e);
        }
        // Comparing dumps also checks the order of members: in the last case "rules" stays before
        // "proxies", which sorting by name would turn round.
        EXPECT_EQ(got, c.expected) << c.answer.dump();
    }

    // The members are moved, never copied, however many there are: the
    // texts of the answer are the texts of the configuration.
    Json answer = Json::object();
    // At 64 characters the texts are too long to be stored inside the string object itself, so a
    // move hands over their buffer and the address stays the same. Short texts would change
    // address even when moved. The letters repeat after 26 keys.
    for (int i = 0; i < 40; ++i)
        answer["key-" + std::to_string(i)] = std::string(64, char('a' + i % 26));
    answer["proxies"] = Json::array({std::string(64, 'p')});
    // The addresses are taken once the answer is complete; after this it is only moved.
    const char *proxyText = answer["proxies"][0].get_ref<const std::string &>().data();
    const char *firstText = answer["key-0"].get_ref<const std::string &>().data();
    const Json config = CoreController::validatedConfig(std::move(answer));
    EXPECT_EQ(config["proxies"][0].get_ref<const std::string &>().data(), proxyText);
    EXPECT_EQ(config["key-0"].get_ref<const std::string &>().data(), firstText);
    // The 40 keys and proxies, so nothing was dropped on the way.
    EXPECT_EQ(config.size(), 41u);

    // A missing file fails before the core is asked; an encrypted profile
    // file comes back with its rules.
    startCore({{"methods", {{"getConfig", {{"error", {{"code", "asked"}, {"message", "asked"}}}}}}}});
    const auto showJson = [](const Json &j) { return QString::fromStdString(j.dump()); };
    // The core would answer with the error "asked", so getting a different text proves that the
    // request was never sent.
    EXPECT_EQ(outcomeOf<Json>(controller->getConfig(8), showJson), QStringLiteral("throws Profile file not found"));
    writeFile(appPath().getProfilePathForId(8), "proxies: []\n");
    // With the file in place the same call reaches the core and brings back its marker error.
    EXPECT_EQ(outcomeOf<Json>(controller->getConfig(8), showJson), QStringLiteral("throws asked"));
}

TEST_F(CoreControllerTest, StandinServesALoadedConfiguration)
{
    // Stays listening until the test ends, so that the delay test of near finds something to
    // connect to.
    QTcpServer open;
    ASSERT_TRUE(open.listen(QHostAddress::LocalHost, 0));
    // Listening and closing again yields a port that was just free, where a connection should be
    // refused. The number has to be read before the close, which resets it.
    QTcpServer closing;
    ASSERT_TRUE(closing.listen(QHostAddress::LocalHost, 0));
    const quint16 closedPort = closing.serverPort();
    closing.close();
    QByteArray yaml(kProfileYaml);
    // The search is case-sensitive, so the lower-case "port:" keys are left alone. Neither
    // placeholder contains the other, so the order of the two replacements does not matter.
    yaml.replace("CLOSED", QByteArray::number(closedPort)).replace("PORT", QByteArray::number(open.serverPort()));

    // far gets a fixed delay because its host name cannot be expected to answer.
    startCore({{"delays", {{"far", 321}}}, {"traffic", {{"up", 10}, {"down", 20}}}});
    // The same text goes to two places: the profile file is what getConfig(3) reads, the
    // configuration file is there for setupConfig. Both must exist before those calls.
    ConfigEncryption::writeEncryptedConfigFile(appPath().getProfilePathForId(3), QString::fromUtf8(yaml));
    ConfigEncryption::writeEncryptedConfigFile(appPath().configFilePath(), QString::fromUtf8(yaml));
    const auto showJson = [](const Json &j) { return QString::fromStdString(j.dump()); };

    const auto config = finish(controller->getConfig(3));
    ASSERT_FALSE(config->failed()) << config->errorText().toStdString();
    // The braces build a list with one entry, not a bare text. The profile itself says "rules";
    // the check on "rule" makes sure that the core's spelling does not come through.
    EXPECT_EQ((*config->value)["rules"], (Json{"MATCH,Pick"}));
    EXPECT_FALSE(config->value->contains("rule"));

    EXPECT_EQ(outcomeOf<QString>(controller->validateConfigBytes(yaml), text), QStringLiteral("\"\""));
    EXPECT_NE(outcomeOf<QString>(controller->validateConfigBytes("a: 1\n"), text), QStringLiteral("\"\""));
    EXPECT_EQ(outcomeOf<bool>(controller->init(14), boolText), QStringLiteral("true"));
    SetupParams setup;
    // The setup selects far for Pick, so that the change to near further down is a real change and
    // not the state it started in.
    setup.selectedMap.insert(QStringLiteral("Pick"), QStringLiteral("far"));
    EXPECT_EQ(outcomeOf<QString>(controller->setupConfig(setup), text), QStringLiteral("\"\""));

    EXPECT_EQ(outcomeOf<QString>(controller->changeProxy({QStringLiteral("Pick"), QStringLiteral("near")}), text), QStringLiteral("\"\""));
    EXPECT_NE(outcomeOf<QString>(controller->changeProxy({QStringLiteral("Pick"), QStringLiteral("nobody")}), text), QStringLiteral("\"\""));
    const auto groups = finish(controller->getProxiesGroups(QStringLiteral("http://t"), {}, {}, ProxiesSortType::none));
    ASSERT_FALSE(groups->failed()) << groups->errorText().toStdString();
    QStringList shown;
    for (const Group &g : *groups->value)
        shown.append(g.name + QStringLiteral(":") + g.now.value_or(QString()) + QStringLiteral(":") + QString::number(g.all.size()));
    // Auto shows near, its first member, as nothing was selected for it. Pick shows near because
    // changeProxy replaced far and the refused "nobody" changed nothing. GLOBAL counts the three
    // proxies and the two groups, which makes five.
    EXPECT_EQ(shown, (QStringList{"Auto:near:2", "Pick:near:3", "GLOBAL:near:5"}));

    const auto far = finish(controller->getDelay(QStringLiteral("http://t"), QStringLiteral("far")));
    EXPECT_EQ(far->value->value().value, 321);
    const auto near = finish(controller->getDelay(QStringLiteral("http://t"), QStringLiteral("near")));
    // near is really connected to, so its time varies and only its sign can be checked; a missing
    // value is read as -1 and fails.
    EXPECT_GT(near->value->value().value.value_or(-1), 0);
    const auto closed = finish(controller->getDelay(QStringLiteral("http://t"), QStringLiteral("closed")));
    // A refused connection is an answer with the value -1, not an absent delay.
    EXPECT_EQ(closed->value->value().value, -1);

    EXPECT_EQ(outcomeOf<Traffic>(controller->getTraffic(true), trafficText), QStringLiteral("traffic 10 20"));
    EXPECT_EQ(outcomeOf<Traffic>(controller->getTotalTraffic(true), trafficText), QStringLiteral("traffic 10 20"));
    EXPECT_EQ(outcomeOf<bool>(controller->startListener(), boolText), QStringLiteral("true"));
    // Starting a listener that already runs also reports true.
    EXPECT_EQ(outcomeOf<bool>(controller->startListener(), boolText), QStringLiteral("true"));
    EXPECT_EQ(outcomeOf<QList<TrackerInfo>>(controller->getConnections(), countText<QList<TrackerInfo>>), QStringLiteral("2 items"));
    EXPECT_EQ(outcomeOf(controller->closeConnection(QStringLiteral("conn-1"))), QStringLiteral("done"));
    // Down from two: closing conn-1 must take effect in the core and not merely return.
    EXPECT_EQ(outcomeOf<QList<TrackerInfo>>(controller->getConnections(), countText<QList<TrackerInfo>>), QStringLiteral("1 items"));
    EXPECT_EQ(outcomeOf<QList<ExternalProvider>>(controller->getExternalProviders(), countText<QList<ExternalProvider>>),
              QStringLiteral("1 items"));
    EXPECT_EQ(outcomeOf<QString>(controller->updateGeoData(QStringLiteral("GEOIP")), text), QStringLiteral("\"\""));
    controller->startLog();
    EXPECT_EQ(outcomeOf<bool>(controller->stopListener(), boolText), QStringLiteral("true"));

    // startLog is not awaited, so its event may arrive after the last call has returned. The exact
    // comparison of all lines has to wait for it.
    ASSERT_TRUE(testutil::waitUntil([&] { return listener.lines.contains(QStringLiteral("log stand-in core: log started")); }));
    // The third line is near's delay, whose number differs on each run, so it is compared with
    // itself; value(2) gives an empty text rather than failing when the list is too short. The
    // other lines must match in content and order.
    EXPECT_EQ(listener.lines, (QStringList{"loaded remote", "delay far 321", listener.lines.value(2), "delay closed -1", "request conn-1",
                                           "request conn-2", "geo GEOIP updating - -", "geo GEOIP done - -",
                                           "log stand-in core: log started"}));

    // A crash ends the core: the pending call fails as a lost connection.
    EXPECT_EQ(outcomeOf(controller->crash()), QStringLiteral("throws transport_disconnected"));
}
