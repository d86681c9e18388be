#pragma once
// The one way into the web engine. The app starts without Qt WebEngine
// loaded (it is the largest part of the start's dynamic loading and resident
// memory); every web view (chat, captcha, payment) opens through host(),
// which loads the web-engine plugin first. The plugin registers the custom
// URL schemes as it loads, before the engine makes its first profile, which
// is when the engine stops accepting new schemes.

#include "pagekit/webgate/web_engine_host.h"

namespace webgate {

// Before the application object is made: what the web engine needs from the
// start (a global shared OpenGL context, the OpenGL scene graph), without
// loading it.
void prepareApplication();

// Loads the web-engine plugin on the first call; none (with a warning) when
// it cannot be loaded.
WebEngineHost *host();

// Whether the plugin has been loaded in this process.
bool loaded();

// Whether any Qt WebEngine library is mapped into this process.
bool engineMapped();

} // namespace webgate
