#pragma once
// The application update check: the update description comes from the remote
// configuration's "UpdateUrl" (a web address or a DNS name whose TXT records
// carry it), else from its embedded "appUpdate", else from the built-in
// fallback source; it is narrowed to this platform ("platforms"."macos"),
// compared with the running version and handed to the shell's update UI.
//
// Update requests use a client of their own: a dead update source never
// replays panel requests nor fails the panel host over.
//
// The description may carry "sha256" (hex digest of the installer, also per
// platform); the installer download refuses a file that does not match it.

#include "common/panel/doh_txt.h"
#include "common/panel/http_client.h"
#include "foundation/async.h"
#include "foundation/json.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class ConfigService;

struct UpdateSourceSettings {
    // The third built-in remote-configuration source.
    QString fallbackSource;
    QString aliDnsBase;
    QString cloudflareBase;
    // "remoteConfigSources"[2], "dohAliDnsBase", "dohCloudflareBase".
    static UpdateSourceSettings fromAppSecrets();
};

class AppUpdateService : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kPlatformKey = "macos";

    // config: the holder of the remote configuration (fetched when none is
    // held); runningVersion: the application's version.
    AppUpdateService(UpdateSourceSettings settings, ConfigService *config, std::function<QString()> runningVersion,
                     QObject *parent = nullptr);
    static AppUpdateService &instance();
    // A later run in this process takes the update sources in force then.
    void startOver(UpdateSourceSettings settings) { m_settings = std::move(settings); }

    // The normalised information ("version", "forceUpdate", "body",
    // "download_url", "sha256") or none; never fails.
    QCoro::Task<std::optional<Json>> checkAppUpdate();
    // The map the update UI works with when the published build is newer, else
    // none; never fails.
    QCoro::Task<std::optional<Json>> checkForUpdate();

    // ---- pure helpers ----
    static Json extractPlatformSpecificUpdateInfo(const Json &description);
    static std::optional<Json> updateInfoOrNull(const Json &information);
    // Compares the information with the running version; none when not newer
    // or unreadable (logged).
    static std::optional<Json> interfaceMapFor(const Json &information, const QString &runningVersion);
    // Whether an update's download address may leave the app (the installer's
    // download or the system's opener): an https address, or an http one
    // when the description itself came over http (source: the address it
    // came from, empty for a TXT record or the remote configuration).
    // Anything else (file, smb, ftp, javascript, other programs' schemes) is
    // never opened.
    static bool isAllowedUpdateLink(const QString &link, const QString &source);
    // The information with a download address that may not leave the app
    // removed (logged), as if none had been published.
    static Json withAllowedUpdateLink(Json information, const QString &source);

private:
    struct Fetched {
        std::optional<Json> description;
        bool requestFailed = false;
    };
    QCoro::Task<Fetched> fetchUpdateJsonFromUrl(QString source);

    UpdateSourceSettings m_settings;
    ConfigService *m_config;
    std::function<QString()> m_runningVersion;
    HttpClient *m_http;
};

// What the shell offers the update flow; the shell implements it.
class UpdateUi {
public:
    virtual ~UpdateUi() = default;
    virtual void showMessage(const QString &title, const QString &text) = 0;
    // Shows the main window (used when the app was launched silently).
    virtual void showMainWindow() = 0;
    // True when the user chose to update; cannot be dismissed when forced.
    virtual QCoro::Task<bool> showAppUpdateDiscoverDialog(QString body, bool force, QString version) = 0;
    // Downloads (and verifies against sha256) and opens the installer, or
    // opens the download page.
    virtual QCoro::Task<> handleAppUpdateDownload(QString url, bool force, QString version, QString sha256) = 0;
};

// The update operations of the panel action.
class UpdateFlow {
public:
    static constexpr qint64 kAutoCheckDelayMs = 600;

    struct Hooks {
        std::function<bool()> autoCheckUpdate;
        std::function<bool()> silentLaunch;
        std::function<QCoro::Task<>()> ensureOssConfigLoaded;
        std::function<QCoro::Task<std::optional<Json>>()> checkForUpdate;
    };

    UpdateFlow(UpdateUi *ui, Hooks hooks) : m_ui(ui), m_hooks(std::move(hooks)) {}

    QCoro::Task<> checkUpdateResultHandle(std::optional<Json> map, bool isUser = false);
    // Waits 600 ms on the process clock, then checks when the setting is on.
    QCoro::Task<> scheduleAutoCheckUpdateAfterUiReady();

private:
    UpdateUi *m_ui;
    Hooks m_hooks;
    // The checks resume only while this flow (its run) lives.
    Lifetime m_life;
};
