#pragma once
// The "tray" channel drawn by Qt: QSystemTrayIcon with a QMenu built from the
// item maps. Needs a QApplication and a system tray; without either "show"
// answers false. The platform has no title beside the icon: the title joins
// the tool tip on a second line.

#include "tray/tray.h"

#include <QObject>
#include <QPointer>

#include <memory>

class QMenu;
class QSystemTrayIcon;

class SystemTrayChannel final : public QObject, public TrayChannel {
    Q_OBJECT
public:
    explicit SystemTrayChannel(QObject *parent = nullptr);
    ~SystemTrayChannel() override;

    QCoro::Task<Json> invokeMethod(QString method, Json arguments) override;

    static bool available();

private:
    void buildMenu(QMenu *menu, const Json &items);
    void applyToolTip();

    QSystemTrayIcon *m_icon = nullptr;
    std::unique_ptr<QMenu> m_menu;
    QString m_toolTip;
    QString m_title;
};
