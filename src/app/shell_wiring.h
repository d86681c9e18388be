#pragma once
// What the composition root hands the shell: the ShellSources filled from
// the AppContext, and the update dialogs drawn on the root navigator.

#include "app/shell_root.h"
#include "manager/update_flow.h"

#include <QUrl>

#include <memory>

class AppContext;
class DashboardModel;
class SnackBar;

// The shell's cells and actions from the composition root: derived and
// profile cells, the remote-configuration holder, the panel's refresh
// signal, the setup, proxies and core actions, the profiles and system
// actions, and the home page's subscription loader.
ShellSources shellSourcesFrom(AppContext &context);

// Registers the logs page over the app's log.
void installLogsPage(AppContext &context);

// The dashboard page's QML view.
QUrl dashboardPageUrl();

// The update flow's dialogs as dialogs of the root navigator: each QML view
// closes with its answer as text ("update", "later", ...); a forced one
// cannot be dismissed.
class NavigatorUpdateDialogs final : public UpdateDialogs {
public:
    // The QML view that hosts the three update dialogs.
    static QUrl entryUrl();
    // The answers as the views give them; none for an unknown text.
    static std::optional<AppUpdateDiscoverResult> discoverAnswer(const std::optional<QString> &answer);
    static std::optional<AppUpdateInstallResult> installAnswer(const std::optional<QString> &answer);

    // Snack bars go to snackBar; without one (no root view) they are dropped.
    explicit NavigatorUpdateDialogs(SnackBar *snackBar = nullptr) : m_snackBar(snackBar) {}

    QCoro::Task<std::optional<AppUpdateDiscoverResult>> showDiscover(QString version, QString body, bool force) override;
    QCoro::Task<> showDownloading(UpdateDownload *state) override;
    QCoro::Task<std::optional<AppUpdateInstallResult>> showCompleted(QString path, bool force) override;
    void snack(const QString &text) override;

private:
    SnackBar *m_snackBar;
};
