#pragma once
// Former stand-ins for the identifier and masking helpers; they now forward to
// the real ones so existing callers keep compiling. New code should call
// snowflake().id(), compactError and maskRemoteTarget directly.

#include "foundation/clock.h"
#include "foundation/errors.h"
#include "foundation/identifiers.h"
#include "foundation/masking.h"

#include <QString>

#include <exception>

namespace shim {

inline qint64 snowflakeId() { return snowflake().id(); }

inline QString compactError(const std::exception_ptr &error) { return ::compactError(error); }

inline QString maskRemoteTarget(const QString &target) { return ::maskRemoteTarget(target); }

} // namespace shim
