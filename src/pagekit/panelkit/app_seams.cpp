/*
 * Forwards the screens' calls to Qt or to hooks given at construction, and does nothing or reports
 * failure where the target of a call is absent.
 */
#include "pagekit/panelkit/app_seams.h"

#include "foundation/logging.h"
#include "foundation/utils.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>

AppSeams &appSeams()
{
    static AppSeams seams;
    return seams;
}

bool QtClipboard::setText(const QString &text)
{
    auto *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    clipboard->setText(text);
    return true;
}

bool DesktopUrlOpener::open(const QUrl &url)
{
    return url.isValid() && QDesktopServices::openUrl(url);
}

void CallbackNavigator::toPage(PageLabel label)
{
    if (m_hooks.toPage)
        m_hooks.toPage(label);
}

bool CallbackNavigator::hasCurrentContext() const
{
    // An unset hook counts as no context; testing it first matters, since calling an empty
    // std::function throws.
    return m_hooks.hasCurrentContext && m_hooks.hasCurrentContext();
}

void CallbackNavigator::popToFirst()
{
    if (m_hooks.popToFirst)
        m_hooks.popToFirst();
}

void CallbackAppCore::updateTray()
{
    if (m_updateTray)
        m_updateTray();
}

void CallbackAppCore::log(const QString &line)
{
    commonPrint().log(line);
}

std::optional<QString> CallbackAppCore::saveFile(const QString &fileName, const QByteArray &bytes)
{
    // With no picker the result is none, which a caller can't tell from a cancelled dialog.
    auto *p = picker();
    return p ? p->saveFile(fileName, bytes) : std::nullopt;
}
