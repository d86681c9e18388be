#pragma once
// The remote configuration record and its holder, as the cells include them.

#include "common/panel/remote_config_holder.h"
#include "models/remote_config.h"
