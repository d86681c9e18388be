#pragma once
// LogLevel lives with the other enumerations.
#include "enums/enums.h"
