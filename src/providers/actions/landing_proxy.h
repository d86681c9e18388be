#pragma once
// Chains every proxy of a configuration through the active landing proxy: each
// proxy gets a twin "<name> → <label>" that dials the landing server through
// it, and the groups point to the twins.

#include "foundation/json.h"

#include <QString>

// The configuration with the chains added. The input is never changed: a
// store that cannot be read, or content that cannot be rewritten, throws and
// leaves the caller's configuration as it was. A store without an active
// landing proxy (or whose item has no address) gives the configuration back
// unchanged.
Json injectLandingProxy(const Json &config, const QString &storeJson);
