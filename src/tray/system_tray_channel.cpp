/*
 * Carries out "tray" method calls with Qt widgets and reports user actions back as calls. A "show"
 * decodes the icon, rebuilds the whole menu from its JSON items and stores the tool tip and title
 * separately, so that a later "setTitle" can compose the tip again without the rest of the layout.
 * Clicks travel the other way through deliver. A menu click carries just the item's id, which the
 * receiver has to map to an action.
 */
#include "tray/system_tray_channel.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace {
// A missing key or a value of another type gives an empty string, not an exception.
QString trayText(const Json &map, const char *key)
{
    const auto it = map.find(key);
    return it != map.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}
bool trayFlag(const Json &map, const char *key, bool fallback)
{
    const auto it = map.find(key);
    return it != map.end() && it->is_boolean() ? it->get<bool>() : fallback;
}
} // namespace

SystemTrayChannel::SystemTrayChannel(QObject *parent) : QObject(parent) {}

SystemTrayChannel::~SystemTrayChannel()
{
    // The icon is created without a parent, so it is freed here. This runs before the members go,
    // so the icon is gone before the menu it refers to.
    delete m_icon;
}

bool SystemTrayChannel::available()
{
    // The menus are widgets and need a QApplication; under a plain QCoreApplication the cast gives
    // null and the tray is not queried.
    return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr && QSystemTrayIcon::isSystemTrayAvailable();
}

void SystemTrayChannel::applyToolTip()
{
    if (m_icon)
        m_icon->setToolTip(m_title.isEmpty() ? m_toolTip : m_toolTip + QLatin1Char('\n') + m_title);
}

void SystemTrayChannel::buildMenu(QMenu *menu, const Json &items)
{
    if (!items.is_array())
        return;
    for (const Json &item : items) {
        if (!item.is_object())
            continue;
        const QString type = trayText(item, "type");
        const qint64 id = item.value("id", qint64(0));
        if (type == QLatin1String("separator")) {
            menu->addSeparator();
            continue;
        }
        if (type == QLatin1String("submenu")) {
            QMenu *sub = menu->addMenu(trayText(item, "label"));
            sub->setEnabled(trayFlag(item, "enabled", true));
            buildMenu(sub, item.value("items", Json::array()));
            continue;
        }
        QAction *action = menu->addAction(trayText(item, "label"));
        action->setEnabled(trayFlag(item, "enabled", true));
        if (type == QLatin1String("checkbox")) {
            action->setCheckable(true);
            action->setChecked(trayFlag(item, "checked", false));
        }
        // The id is captured by value because the JSON item is gone by the time the user clicks.
        connect(action, &QAction::triggered, this, [this, id]() {
            Json arguments = Json::object();
            arguments["id"] = id;
            deliver(QStringLiteral("onMenuItemSelected"), arguments);
        });
    }
}

QCoro::Task<Json> SystemTrayChannel::invokeMethod(QString method, Json arguments)
{
    if (method == QLatin1String("show")) {
        if (!available())
            co_return Json(false);
        // Created on the first "show" and then reused, so the activated signal is connected once.
        if (!m_icon) {
            m_icon = new QSystemTrayIcon();
            connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Context)
                    deliver(QStringLiteral("onMenuRequested"), Json());
                else
                    deliver(QStringLiteral("onIconActivated"), Json());
            });
        }
        QIcon icon;
        const Json reps = arguments.value("icon", Json::object()).value("reps", Json::array());
        for (const Json &rep : reps) {
            QPixmap pixmap;
            // Bytes that do not decode as an image are skipped, and the other sizes still make up
            // the icon.
            if (pixmap.loadFromData(QByteArray::fromBase64(QByteArray::fromStdString(rep.value("bytes", std::string())))))
                icon.addPixmap(pixmap);
        }
        m_icon->setIcon(icon);
        m_toolTip = trayText(arguments, "toolTip");
        m_title = trayText(arguments, "title");
        auto menu = std::make_unique<QMenu>();
        buildMenu(menu.get(), arguments.value("menu", Json::array()));
        m_icon->setContextMenu(menu.get());
        // The icon already points at the new menu when this assignment deletes the old one; the
        // other order would leave it with a deleted menu for a moment.
        m_menu = std::move(menu);
        applyToolTip();
        m_icon->show();
        co_return Json(true);
    }
    if (method == QLatin1String("setTitle")) {
        m_title = trayText(arguments, "title");
        applyToolTip();
    } else if (method == QLatin1String("hide")) {
        if (m_icon)
            m_icon->hide();
    } else if (method == QLatin1String("openMenu")) {
        if (m_menu)
            m_menu->popup(QCursor::pos());
    }
    co_return Json();
}
