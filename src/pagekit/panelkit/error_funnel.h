#pragma once
// The one error funnel of the store and account screens. The text shown for
// a failure is the thrown text with every "Exception: " removed, so a panel's
// refusal shows the panel's own message. A failure that shows a lost session
// is never shown: the user is sent to sign-in instead.

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

class PanelApi;

// The thrown value's text with every "Exception: " removed.
QString userErrorText(const std::exception_ptr &error);
QString userErrorText(QString text);

// None after starting (and awaiting) navigateToLoginAfterSessionExpired for a
// lost session; otherwise the text to show. Never fails: a sign-in navigation
// that fails still gives none.
QCoro::Task<std::optional<QString>> funnelError(PanelApi &api, std::exception_ptr error);
