/*
 * Reads the panel's held configuration and its revision on behalf of the sign-in page.
 */
#include "pages/login/sign_in_panel_adapter.h"

QString PanelApiSignIn::customerServiceAddress() const
{
    const auto config = m_api.remoteConfig();
    return config ? config->crisp : QString();
}

QMetaObject::Connection PanelApiSignIn::onRemoteConfigChanged(QObject *context, std::function<void()> fn)
{
    // Watched while the context lives.
    cells::watchWhileAlive(context, m_api.remoteConfigRevision(), [fn = std::move(fn)]() { fn(); });
    // An empty connection: the watch ends with context, not by disconnecting.
    return {};
}
