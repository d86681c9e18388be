#pragma once
// The stored panel session at start-up, as the gate before the home page
// resolves it (until that page exists, the application always goes home):
// the cached remote configuration, the saved API address and session token,
// the cached user and subscription information, and the session's warm-up in
// the background (the start-up refresh signal, the remote configuration, an
// availability check and the silent re-login), or without a session one
// forced availability check.

#include <qcoro/qcorotask.h>

class PanelState;

// True when a stored session token was loaded. Never throws: a failure
// counts as no session.
QCoro::Task<bool> restoreStoredSession(PanelState &panel);

// Not awaited by start-up; never throws.
QCoro::Task<> warmUpStoredSession(PanelState &panel, bool hasSession);
