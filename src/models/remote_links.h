#pragma once
// Links taken from the remote configuration (service website, user group,
// invite base, more-page and banner addresses) are opened outside the
// application only when they are web addresses.

#include <QString>

// True for an absolute http or https address with a host; anything else
// (other schemes, relative or malformed texts) is never handed to the system.
bool isOpenableRemoteLink(const QString &link);
