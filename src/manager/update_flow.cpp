/*
 * Carries an update from the offer to the installer: ask, download behind a dialog, then install,
 * reveal or stop. AppUpdateUi sends an address that is no direct installer to the browser and
 * otherwise runs an UpdateDownload, whose result path decides whether the completed dialog
 * follows. The dialog starts that download; progress and errors reach it through changed(), and
 * the first close() sets the result and asks the dialog to go. m_closed and the cancel token
 * together keep late callbacks from altering a download that is already finished.
 */
#include "manager/update_flow.h"

#include "foundation/async.h"
#include "foundation/errors.h"
#include "foundation/host_command_runner.h"
#include "foundation/logging.h"
#include "l10n/l10n.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

// ---- texts and progress ----

QString UpdateTexts::versionBadge(const QString &version)
{
    const QString trimmed = version.trimmed();
    if (trimmed.isEmpty())
        return currentAppLocalizations().newVersion();
    if (trimmed.startsWith(QLatin1Char('v')) || trimmed.startsWith(QLatin1Char('V')))
        return trimmed;
    return QLatin1Char('v') + trimmed;
}

QString UpdateTexts::releaseNotes(const QString &body)
{
    return body.trimmed().isEmpty() ? currentAppLocalizations().newVersionAvailable() : body;
}

double UpdateTexts::progressAfter(double current, qint64 received, qint64 total)
{
    // A total of 0 or below counts as unknown; with a known one, more bytes than announced still
    // clamp to 1.
    if (total >= 1)
        return std::clamp(double(received) / double(total), 0.0, 1.0);
    if (received <= 0)
        return current;
    // Example: 10 MiB received gives 0.2 + 0.15 = 0.35; the cap of 0.9 is reached at 37.5 MiB, so
    // an unknown total never looks complete.
    return std::min(double(received) / double(UpdateDownload::kUnknownTotalScale) + 0.15, 0.9);
}

int UpdateTexts::percent(double progress)
{
    // The small addend offsets binary rounding: 0.29 * 100 comes out just under 29 and would
    // otherwise be floored to 28.
    return int(std::floor(progress * 100.0 + 1e-9));
}

QString UpdateTexts::downloadErrorText(const std::exception_ptr &error)
{
    // Rethrowing gives access to the type behind the exception_ptr, which must not be null. An
    // HttpError shows its own message if it has one.
    try {
        std::rethrow_exception(error);
    } catch (const HttpError &e) {
        return e.message().isEmpty() ? exceptionText(e) : e.message();
    } catch (const std::exception &e) {
        return exceptionText(e);
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// ---- UpdateDownload ----

UpdateDownload::UpdateDownload(QString url, QString version, QString sha256, QString folder, Downloader downloader, QObject *parent)
    : QObject(parent), m_url(std::move(url)), m_version(std::move(version)), m_sha256(std::move(sha256)),
      m_folder(std::move(folder)), m_downloader(std::move(downloader))
{
    if (!m_downloader)
        m_downloader = [](InstallerDownload d) { return downloadInstallerFile(std::move(d)); };
    m_fileName = installerFileNameFromUrl(m_url, installerFallbackFileName(m_version));
}

UpdateDownload::~UpdateDownload()
{
    *m_alive = false;
    dispose();
}

void UpdateDownload::start()
{
    if (m_started)
        return;
    m_started = true;
    run();
}

QCoro::Task<> UpdateDownload::run()
{
    InstallerDownload download;
    download.url = m_url;
    download.fileName = m_fileName;
    download.sha256 = m_sha256;
    download.cancel = m_token;
    download.folder = m_folder;
    std::weak_ptr<bool> alive = m_alive;
    // The downloader may still report after this object is gone; the weak pointer makes such a
    // call do nothing.
    download.progress = [this, alive](qint64 received, qint64 total) {
        if (alive.lock())
            onProgress(received, total);
    };
    const CancelToken token = m_token;
    try {
        auto downloading = m_downloader(std::move(download));
        const QString path = co_await std::move(downloading);
        if (alive.lock() && !m_closed)
            close(path);
    } catch (...) {
        const auto error = std::current_exception();
        // An exception after a cancel or close is not shown as a failure. A real error leaves
        // m_closed false, so the dialog stays open until cancel().
        if (!alive.lock() || m_closed || token.isCancelled())
            co_return;
        m_error = UpdateTexts::downloadErrorText(error);
        emit changed();
    }
}

void UpdateDownload::onProgress(qint64 received, qint64 total)
{
    if (m_closed)
        return;
    const double next = UpdateTexts::progressAfter(m_progress, received, total);
    if (next == m_progress)
        return;
    m_progress = next;
    emit changed();
}

void UpdateDownload::setPreview(double progress, const QString &error)
{
    // Counts as started, so a later start() cannot begin a real download over the preview.
    m_started = true;
    m_progress = progress;
    m_error = error.isEmpty() ? std::nullopt : std::optional<QString>(error);
    emit changed();
}

void UpdateDownload::cancel()
{
    if (!m_error)
        m_token.cancel(QStringLiteral("user"));
    close(std::nullopt);
}

void UpdateDownload::dispose()
{
    // Set before cancelling, so code that reacts to the cancel already finds the download closed.
    // m_result stays untouched and can still be read.
    m_closed = true;
    if (!m_token.isCancelled())
        m_token.cancel(QStringLiteral("disposed"));
}

void UpdateDownload::close(std::optional<QString> path)
{
    // The first caller wins: the result is set once and closeRequested goes out at most once.
    if (m_closed)
        return;
    m_closed = true;
    m_result = std::move(path);
    emit closeRequested();
}

// ---- UpdateDialogModel ----

QString UpdateDialogModel::downloadedLabel() const
{
    return currentAppLocalizations().downloadedInstallerFile(QFileInfo(m_path).fileName());
}

// ---- AppUpdateUi ----

void AppUpdateUi::showMessage(const QString &title, const QString &text)
{
    if (m_deps.showMessage)
        m_deps.showMessage(title, text);
}

void AppUpdateUi::showMainWindow()
{
    if (m_deps.showMainWindow)
        m_deps.showMainWindow();
}

QCoro::Task<bool> AppUpdateUi::showAppUpdateDiscoverDialog(QString body, bool force, QString version)
{
    const auto choice = co_await m_deps.dialogs->showDiscover(version, body, force);
    co_return choice == AppUpdateDiscoverResult::update;
}

QCoro::Task<> AppUpdateUi::handleAppUpdateDownload(QString url, bool force, QString version, QString sha256)
{
    const auto &l10n = currentAppLocalizations();
    UpdateDialogs *dialogs = m_deps.dialogs;
    const QString address = url.trimmed();
    if (address.isEmpty()) {
        dialogs->snack(l10n.updateApiNoDownloadLink());
        co_return;
    }
    if (!isDirectInstallerUrl(address)) {
        const QUrl parsed(address, QUrl::StrictMode);
        // Only web addresses leave the app (the service has already refused
        // plain http from an https source).
        const QString scheme = parsed.scheme().toLower();
        const bool web = scheme == QLatin1String("https") || scheme == QLatin1String("http");
        // openUrl is reached only after the other checks have passed; a refused address and a
        // failed open end in the same snack.
        const bool opened = parsed.isValid() && web && !parsed.host().isEmpty() && m_deps.openUrl && m_deps.openUrl(parsed);
        if (!opened)
            dialogs->snack(l10n.unableToOpenLink());
        co_return;
    }
    std::optional<QString> path;
    {
        UpdateDownload state(address, version, sha256, m_deps.updatesFolder, m_deps.downloader);
        co_await dialogs->showDownloading(&state);
        // Stops a download still running if the dialog went away by itself; the result is read
        // afterwards because dispose() keeps it.
        state.dispose();
        path = state.result();
    }
    if (!path || path->isEmpty())
        co_return;
    const auto choice = co_await dialogs->showCompleted(*path, force);
    if (!choice || *choice == AppUpdateInstallResult::later)
        co_return;
    co_await install(*choice, *path);
}

QCoro::Task<> AppUpdateUi::install(AppUpdateInstallResult choice, QString path)
{
    const auto &l10n = currentAppLocalizations();
    UpdateDialogs *dialogs = m_deps.dialogs;
    if (!m_deps.runner) {
        dialogs->snack(l10n.unableToOpenLink());
        co_return;
    }
    if (choice == AppUpdateInstallResult::exitAndInstall) {
        try {
            // A throw here skips the wait and the exit, so the application keeps running and shows
            // the error.
            co_await launchDownloadedInstaller(path, *m_deps.runner);
            co_await sleepFor(kExitAfterOpenMs);
            if (m_deps.handleExit)
                co_await m_deps.handleExit();
        } catch (const std::exception &e) {
            dialogs->snack(l10n.update() + QStringLiteral(": ") + exceptionText(e));
        }
        co_return;
    }
    try {
        co_await openInstallerContainingFolder(path, *m_deps.runner);
    } catch (const std::exception &e) {
        dialogs->snack(exceptionText(e));
    }
}
