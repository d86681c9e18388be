// The update flow against the local update source: a newer release is
// discovered, downloaded with progress into "updates" of the support
// directory and offered for install; cancel and a digest mismatch leave no
// ".part" file behind. Also the dialog texts and the progress rule.
#include "manager/update_flow.h"

#include "common/panel/config_service.h"
#include "common/preferences.h"
#include "common/prefs_cipher.h"
#include "common/secure_preferences.h"
#include "foundation/app_path.h"
#include "foundation/host_command_runner.h"
#include "panel_sim.h"
#include "support/task_result.h"
#include "support/test_util.h"

#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using panelsim::PanelSim;
using panelsim::Reply;

namespace {

class ScriptedUpdateDialogs : public UpdateDialogs {
public:
    QCoro::Task<std::optional<AppUpdateDiscoverResult>> showDiscover(QString version, QString body, bool force) override
    {
        log << QStringLiteral("discover:%1|%2|%3").arg(version, body, force ? QStringLiteral("forced") : QStringLiteral("-"));
        co_return discover;
    }
    QCoro::Task<> showDownloading(UpdateDownload *state) override
    {
        log << QStringLiteral("downloading:") + state->fileName();
        current = state;
        Promise<> closed;
        QObject::connect(state, &UpdateDownload::closeRequested, [closed]() { closed.complete(); });
        QObject::connect(state, &UpdateDownload::changed, [this, state]() {
            percents << state->percent();
            if (state->failed() && !errorShown) {
                errorShown = true;
                log << QStringLiteral("error:") + state->errorText();
                state->cancel(); // the user closes the dialog
            }
        });
        state->start();
        co_await closed;
        current = nullptr;
    }
    QCoro::Task<std::optional<AppUpdateInstallResult>> showCompleted(QString path, bool force) override
    {
        log << QStringLiteral("completed:%1|%2").arg(QFileInfo(path).fileName(), force ? QStringLiteral("forced") : QStringLiteral("-"));
        co_return completed;
    }
    void snack(const QString &text) override { log << QStringLiteral("snack:") + text; }

    std::optional<AppUpdateDiscoverResult> discover = AppUpdateDiscoverResult::update;
    std::optional<AppUpdateInstallResult> completed = AppUpdateInstallResult::later;
    UpdateDownload *current = nullptr;
    bool errorShown = false;
    QStringList log;
    QList<int> percents;
};

class RecordingOpenRunner : public HostCommandRunner {
public:
    QCoro::Task<CommandResult> run(QString program, QStringList arguments) override
    {
        calls << (QStringList{program} + arguments).join(QLatin1Char(' '));
        CommandResult r;
        r.started = true;
        r.exitCode = 0;
        co_return r;
    }
    QStringList calls;
};

class UpdateFlowRig : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("DRAVIK_SUPPORT_DIR", support.path().toUtf8());
        AppPath::reload();
        ASSERT_TRUE(sim.start());
        sim.fixture()["installers"]["Dravik-1.3.0.dmg"] = std::string(payload.constData(), payload.size());
    }
    void TearDown() override
    {
        qunsetenv("DRAVIK_SUPPORT_DIR");
        AppPath::reload();
    }

    // Publishes the release and runs the check and its result handling.
    void runFlow(const QString &sha256, const QString &installerPath = QStringLiteral("/installer/Dravik-1.3.0.dmg"))
    {
        Json release{{"version", "1.3.0"},
                     {"body", "Faster"},
                     {"download_url", (sim.httpsBase() + installerPath).toStdString()},
                     {"sha256", sha256.toStdString()}};
        sim.fixture()["oss"]["upd"] = Json{{"form", "plain"}, {"config", release}};
        Json config{{"hosts", Json::array({"https://panel.example"})},
                    {"UpdateUrl", (sim.httpBase() + QStringLiteral("/oss/upd")).toStdString()}};
        sim.fixture()["oss"]["cfg"] = Json{{"form", "plain"}, {"config", config}};
        ConfigSourceSettings settings;
        settings.sources = {sim.httpBase() + QStringLiteral("/oss/cfg")};
        settings.aliDnsBase = sim.httpBase();
        settings.dnsPodBase = sim.httpBase();
        settings.cloudflareBase = sim.httpBase();
        configService = std::make_unique<ConfigService>(settings, &prefs, &secure);
        UpdateSourceSettings sources{sim.httpBase() + QStringLiteral("/oss/none"), sim.httpBase(), sim.httpBase()};
        service = std::make_unique<AppUpdateService>(sources, configService.get(), [] { return QStringLiteral("1.2.0"); });

        AppUpdateUiDeps deps;
        deps.dialogs = &dialogs;
        deps.runner = &runner;
        deps.showMainWindow = [this] { dialogs.log << QStringLiteral("showWindow"); };
        deps.handleExit = [this]() -> QCoro::Task<> {
            dialogs.log << QStringLiteral("exit");
            co_return;
        };
        ui = std::make_unique<AppUpdateUi>(deps);
        UpdateFlow::Hooks hooks;
        hooks.silentLaunch = [] { return true; };
        flow = std::make_unique<UpdateFlow>(ui.get(), hooks);
        auto check = [](AppUpdateService *s, UpdateFlow *f) -> QCoro::Task<> {
            auto map = co_await s->checkForUpdate();
            co_await f->checkUpdateResultHandle(std::move(map), true);
        };
        done = testutil::runVoid(check(service.get(), flow.get()));
    }

    QStringList updatesFiles() const { return QDir(support.filePath(QStringLiteral("updates"))).entryList(QDir::Files); }

    QTemporaryDir support;
    QTemporaryDir prefsDir;
    Preferences prefs{prefsDir.path()};
    PrefsCipher cipher{[] { return QByteArray(32, 'k'); }};
    SecurePreferences secure{&prefs, &cipher};
    PanelSim sim;
    QByteArray payload = QByteArray("dmg-bytes-").repeated(8000);
    QString digest = QString::fromLatin1(QCryptographicHash::hash(payload, QCryptographicHash::Sha256).toHex());
    ScriptedUpdateDialogs dialogs;
    RecordingOpenRunner runner;
    std::unique_ptr<ConfigService> configService;
    std::unique_ptr<AppUpdateService> service;
    std::unique_ptr<AppUpdateUi> ui;
    std::unique_ptr<UpdateFlow> flow;
    std::shared_ptr<testutil::Result<bool>> done;
};

} // namespace

TEST_F(UpdateFlowRig, NewerReleaseDownloadsAndInstalls)
{
    dialogs.completed = AppUpdateInstallResult::exitAndInstall;
    runFlow(digest);
    ASSERT_TRUE(testutil::finish(done)) << dialogs.log.join('\n').toStdString();
    const QString path = QDir(support.filePath(QStringLiteral("updates"))).filePath(QStringLiteral("Dravik-1.3.0.dmg"));
    EXPECT_EQ(dialogs.log, (QStringList{QStringLiteral("showWindow"), QStringLiteral("discover:1.3.0|Faster|-"),
                                        QStringLiteral("downloading:Dravik-1.3.0.dmg"), QStringLiteral("completed:Dravik-1.3.0.dmg|-"),
                                        QStringLiteral("exit")}));
    EXPECT_EQ(updatesFiles(), QStringList{QStringLiteral("Dravik-1.3.0.dmg")});
    EXPECT_EQ(runner.calls, QStringList{QStringLiteral("open ") + path});
    ASSERT_FALSE(dialogs.percents.isEmpty());
    EXPECT_EQ(dialogs.percents.last(), 100);

    // Reveal instead of install.
    dialogs.log.clear();
    runner.calls.clear();
    dialogs.completed = AppUpdateInstallResult::openFolder;
    runFlow(digest);
    ASSERT_TRUE(testutil::finish(done));
    EXPECT_EQ(runner.calls, QStringList{QStringLiteral("open -R ") + path});
    EXPECT_FALSE(dialogs.log.contains(QStringLiteral("exit")));
}

TEST_F(UpdateFlowRig, DigestMismatchShowsTheErrorAndLeavesNoFile)
{
    runFlow(QString(64, QLatin1Char('0')));
    ASSERT_TRUE(testutil::finish(done)) << dialogs.log.join('\n').toStdString();
    ASSERT_EQ(dialogs.log.size(), 4) << dialogs.log.join('\n').toStdString();
    EXPECT_TRUE(dialogs.log[3].startsWith(QLatin1String("error:"))) << dialogs.log[3].toStdString();
    EXPECT_TRUE(dialogs.log[3].contains(QLatin1String("digest mismatch"))) << dialogs.log[3].toStdString();
    EXPECT_TRUE(updatesFiles().isEmpty()) << updatesFiles().join(',').toStdString();
    EXPECT_TRUE(runner.calls.isEmpty());
}

TEST_F(UpdateFlowRig, CancelStopsTheDownloadAndLeavesNoPartFile)
{
    sim.setOverride(QStringLiteral("/installer/Dravik-1.3.0.dmg"), Reply::of(Reply::Mode::stall));
    runFlow(digest);
    ASSERT_TRUE(testutil::waitUntil([&] { return sim.countOf(QStringLiteral("/installer/Dravik-1.3.0.dmg")) > 0 && dialogs.current; }, 10000));
    EXPECT_EQ(updatesFiles(), QStringList{QStringLiteral("Dravik-1.3.0.dmg.part")});
    const CancelToken token = dialogs.current->token();
    dialogs.current->cancel();
    ASSERT_TRUE(testutil::finish(done)) << dialogs.log.join('\n').toStdString();
    EXPECT_EQ(token.reason(), QStringLiteral("user"));
    EXPECT_EQ(dialogs.log.size(), 3); // no completed dialog, no error
    ASSERT_TRUE(testutil::waitUntil([&] { return updatesFiles().isEmpty(); }, 5000)) << updatesFiles().join(',').toStdString();
}

TEST(UpdateTextsTest, BadgesNotesAndProgress)
{
    EXPECT_EQ(UpdateTexts::versionBadge(QStringLiteral("1.2.3")), QStringLiteral("v1.2.3"));
    EXPECT_EQ(UpdateTexts::versionBadge(QStringLiteral("V2.0")), QStringLiteral("V2.0"));
    EXPECT_EQ(UpdateTexts::versionBadge(QStringLiteral("  ")), QStringLiteral("New version"));
    EXPECT_EQ(UpdateTexts::releaseNotes(QString()), QStringLiteral("New version available"));

    const qint64 mib = 1024 * 1024;
    struct Case {
        qint64 received, total;
        int percent;
    };
    for (const Case &c : {Case{mib, 0, 17}, Case{10 * mib, 0, 35}, Case{37 * mib + mib / 2, -1, 90}, Case{200 * mib, 0, 90},
                          Case{1, 3, 33}, Case{5, 3, 100}}) {
        EXPECT_EQ(UpdateTexts::percent(UpdateTexts::progressAfter(0, c.received, c.total)), c.percent) << c.received << "/" << c.total;
    }
    EXPECT_EQ(UpdateTexts::progressAfter(0.4, 0, 0), 0.4); // nothing received: unchanged

    EXPECT_EQ(installerFallbackFileName(QStringLiteral("2.0 beta/1")), QStringLiteral("Dravik_2.0_beta_1.dmg"));
}

TEST(UpdateTextsTest, AddressesThatAreNoInstaller)
{
    ScriptedUpdateDialogs dialogs;
    QList<QUrl> opened;
    AppUpdateUiDeps deps;
    deps.dialogs = &dialogs;
    deps.openUrl = [&opened](const QUrl &url) {
        opened << url;
        return true;
    };
    AppUpdateUi ui(deps);
    auto empty = testutil::runVoid(ui.handleAppUpdateDownload(QStringLiteral("  "), false, QStringLiteral("1"), {}));
    auto page = testutil::runVoid(ui.handleAppUpdateDownload(QStringLiteral("https://d.example/latest"), false, QStringLiteral("1"), {}));
    auto broken = testutil::runVoid(ui.handleAppUpdateDownload(QStringLiteral("not a link"), false, QStringLiteral("1"), {}));
    ASSERT_TRUE(testutil::finish(empty) && testutil::finish(page) && testutil::finish(broken));
    EXPECT_EQ(dialogs.log, (QStringList{QStringLiteral("snack:Update API did not provide download link for macOS platform"),
                                        QStringLiteral("snack:Unable to open link")}));
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://d.example/latest"))});

    // Files, shares, scripts and other programs' schemes are never handed on.
    dialogs.log.clear();
    const QStringList hostile{QStringLiteral("file:///Applications/Calculator.app"), QStringLiteral("smb://share.example/pub"),
                              QStringLiteral("x-other-app://run?x=1"), QStringLiteral("javascript:alert(1)"),
                              QStringLiteral("ftp://d.example/a"), QStringLiteral("mailto:a@d.example")};
    for (const QString &link : hostile) {
        auto refused = testutil::runVoid(ui.handleAppUpdateDownload(link, false, QStringLiteral("1"), {}));
        ASSERT_TRUE(testutil::finish(refused)) << link.toStdString();
    }
    EXPECT_EQ(dialogs.log, QStringList(hostile.size(), QStringLiteral("snack:Unable to open link")));
    EXPECT_EQ(opened.size(), 1);
}
