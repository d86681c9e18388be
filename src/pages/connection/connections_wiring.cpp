/*
 * Connects the page's seams to the running app. The core is captured by reference and must outlive
 * every copy of the seams, while the settings cell is kept alive by its shared pointer.
 */
#include "pages/connection/connections_wiring.h"

#include "common/global_state.h"
#include "core/core_controller.h"

#include <QClipboard>
#include <QGuiApplication>

ConnectionsSeams connectionsSeamsFrom(CoreController &core, std::shared_ptr<cells::Cell<AppSettingProps>> appSetting)
{
    ConnectionsSeams seams;
    seams.getConnections = [&core]() { return core.getConnections(); };
    seams.closeConnections = [&core]() { return core.closeConnections(); };
    seams.closeConnection = [&core](QString id) { return core.closeConnection(std::move(id)); };
    // Read anew at each call; without a settings cell it is false.
    seams.developerMode = [appSetting]() { return appSetting && appSetting->value().developerMode; };
    seams.copyText = [](const QString &text) {
        if (QClipboard *clipboard = QGuiApplication::clipboard())
            clipboard->setText(text);
    };
    seams.toast = [](const QString &text) { globalState().showNotifier(text); };
    return seams;
}
