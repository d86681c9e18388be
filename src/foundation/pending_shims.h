#pragma once
// Temporary stand-ins for identifier and masking helpers that are on their way
// into foundation; every use goes through the shim namespace so that swapping
// in the real helpers touches only this file and its callers' prefixes.

#include "foundation/clock.h"
#include "foundation/errors.h"

#include <QString>

#include <exception>
#include <mutex>

namespace shim {

// Time-ordered 64-bit identifier (epoch 2024-01-01, worker 1, 12-bit sequence).
inline qint64 snowflakeId()
{
    static std::mutex mutex;
    static qint64 lastMs = -1;
    static qint64 sequence = 0;
    std::lock_guard lock(mutex);
    qint64 now = Clock::instance().nowMs();
    if (now <= lastMs) {
        now = lastMs;
        sequence = (sequence + 1) % 4096;
        if (sequence == 0)
            now = lastMs + 1;
    } else {
        sequence = 0;
    }
    lastMs = now;
    return ((now - 1704067200000LL) << 22) | (qint64(1) << 12) | sequence;
}

inline QString compactError(const std::exception_ptr &error)
{
    return exceptionText(error);
}

inline QString maskRemoteTarget(const QString &target)
{
    return target.trimmed();
}

} // namespace shim
