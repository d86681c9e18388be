#pragma once
// The update flow's decisions: the discover dialog's texts, the download with
// its progress (to "updates" in the support directory, as "<name>.part" until
// complete and verified), and install, reveal or later. The dialogs are drawn
// by the shell through `UpdateDialogs`; this file holds no QML.

#include "common/panel/app_update.h"
#include "common/panel/app_update_installer.h"
#include "common/panel/http_client.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class HostCommandRunner;

enum class AppUpdateDiscoverResult { update, later };
enum class AppUpdateInstallResult { exitAndInstall, openFolder, later };

namespace UpdateTexts {
// "v" + version unless it starts with v or V; a blank version: "New version".
QString versionBadge(const QString &version);
// The body; a blank one: "New version available".
QString releaseNotes(const QString &body);
// The progress after a callback: received / total within 0..1 with a known
// total; without one received / 50 MiB + 0.15, at most 0.9 (unchanged while
// nothing was received).
double progressAfter(double current, qint64 received, qint64 total);
// floor(progress * 100).
int percent(double progress);
// The text shown for a failed download.
QString downloadErrorText(const std::exception_ptr &error);
} // namespace UpdateTexts

// The state of the downloading dialog. The dialog starts it once after its
// first frame and closes when `closeRequested` comes; the flow disposes it.
class UpdateDownload : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the update flow")
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(int percent READ percent NOTIFY changed)
    Q_PROPERTY(bool indeterminate READ indeterminate NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
public:
    static constexpr qint64 kUnknownTotalScale = 52'428'800; // 50 MiB
    using Downloader = std::function<QCoro::Task<QString>(InstallerDownload)>;

    UpdateDownload(QString url, QString version, QString sha256, QString folder, Downloader downloader = {},
                   QObject *parent = nullptr);
    ~UpdateDownload() override;

    double progress() const { return m_progress; }
    int percent() const { return UpdateTexts::percent(m_progress); }
    bool indeterminate() const { return m_progress <= 0; }
    QString errorText() const { return m_error.value_or(QString()); }
    bool failed() const { return m_error.has_value(); }
    QString fileName() const { return m_fileName; }
    CancelToken token() const { return m_token; }
    bool isClosed() const { return m_closed; }
    std::optional<QString> result() const { return m_result; }

    Q_INVOKABLE void start();
    // Cancel: stops the download ("user") and closes without a result; after
    // an error it only closes.
    Q_INVOKABLE void cancel();
    // The dialog went away: a running download stops ("disposed").
    void dispose();
    // Applies a progress callback (only while shown).
    void onProgress(qint64 received, qint64 total);
    // A state that shows a fixed progress or error (pictures, previews).
    void setPreview(double progress, const QString &error);

signals:
    void changed();
    void closeRequested();

private:
    QCoro::Task<> run();
    void close(std::optional<QString> path);

    QString m_url;
    QString m_version;
    QString m_sha256;
    QString m_folder;
    QString m_fileName;
    Downloader m_downloader;
    CancelToken m_token;
    double m_progress = 0;
    std::optional<QString> m_error;
    std::optional<QString> m_result;
    bool m_started = false;
    bool m_closed = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The texts of the discover and completed dialogs for QML.
class UpdateDialogModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString version MEMBER m_version NOTIFY changed)
    Q_PROPERTY(QString body MEMBER m_body NOTIFY changed)
    Q_PROPERTY(QString path MEMBER m_path NOTIFY changed)
    Q_PROPERTY(bool force MEMBER m_force NOTIFY changed)
    Q_PROPERTY(QString badge READ badge NOTIFY changed)
    Q_PROPERTY(QString notes READ notes NOTIFY changed)
    Q_PROPERTY(QString downloadedLabel READ downloadedLabel NOTIFY changed)
public:
    using QObject::QObject;
    QString badge() const { return UpdateTexts::versionBadge(m_version); }
    QString notes() const { return UpdateTexts::releaseNotes(m_body); }
    QString downloadedLabel() const;

signals:
    void changed();

private:
    QString m_version;
    QString m_body;
    QString m_path;
    bool m_force = false;
};

// The seam to the dialog facade: each returns when its dialog has closed.
class UpdateDialogs {
public:
    virtual ~UpdateDialogs() = default;
    // None when dismissed (only possible when not forced).
    virtual QCoro::Task<std::optional<AppUpdateDiscoverResult>> showDiscover(QString version, QString body, bool force) = 0;
    // Shows the downloading dialog for state until it asks to close.
    virtual QCoro::Task<> showDownloading(UpdateDownload *state) = 0;
    virtual QCoro::Task<std::optional<AppUpdateInstallResult>> showCompleted(QString path, bool force) = 0;
    // A plain snack bar for 3 s.
    virtual void snack(const QString &text) = 0;
};

struct AppUpdateUiDeps {
    UpdateDialogs *dialogs = nullptr;
    HostCommandRunner *runner = nullptr;
    std::function<void()> showMainWindow;
    std::function<void(const QString &title, const QString &text)> showMessage;
    // The orderly exit (SystemAction.handleExit).
    std::function<QCoro::Task<>()> handleExit;
    // Opens an address in the browser; false when it cannot.
    std::function<bool(const QUrl &)> openUrl;
    QString updatesFolder; // empty: defaultUpdatesFolder()
    UpdateDownload::Downloader downloader; // empty: downloadInstallerFile
};

// The shell's side of the update check.
class AppUpdateUi : public UpdateUi {
public:
    static constexpr qint64 kExitAfterOpenMs = 400;

    explicit AppUpdateUi(AppUpdateUiDeps deps) : m_deps(std::move(deps)) {}

    void showMessage(const QString &title, const QString &text) override;
    void showMainWindow() override;
    QCoro::Task<bool> showAppUpdateDiscoverDialog(QString body, bool force, QString version) override;
    QCoro::Task<> handleAppUpdateDownload(QString url, bool force, QString version, QString sha256) override;

private:
    QCoro::Task<> install(AppUpdateInstallResult choice, QString path);

    AppUpdateUiDeps m_deps;
};
