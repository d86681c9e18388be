#pragma once
// Chains every proxy of a configuration through the active landing proxy: each
// proxy gets a twin "<name> → <label>" that dials the landing server through
// it, and the groups point to the twins.

#include "foundation/json.h"

#include <QString>

// The configuration with the chains added. The store is read as the landing
// proxies page reads it (common/landing_proxy_store.h): a store that cannot
// be read, or without a usable active entry with an address, gives the
// configuration back unchanged. The configuration is taken as a value (a
// large one is moved in and its lists are moved, never copied); content that
// cannot be rewritten throws.
Json injectLandingProxy(Json config, const QString &storeJson);
