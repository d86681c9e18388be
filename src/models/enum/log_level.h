#pragma once
// LogLevel lives with the other enumerations.
#include "models/enum/enums.h"
