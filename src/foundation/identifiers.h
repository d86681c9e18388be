#pragma once
// Identifiers of local records and temporary names.

#include <QString>
#include <QtGlobal>

#include <mutex>
#include <optional>

class Clock;

// 64-bit, time-ordered identifiers: 42 bits of milliseconds since
// 2024-01-01T00:00:00Z, 10 bits of worker id (always 1), 12 bits of sequence
// within the millisecond. Time comes from Clock::instance(). Safe to share
// between threads.
class Snowflake {
public:
    static constexpr qint64 kEpochMs = 1704067200000LL;
    static constexpr qint64 kWorkerId = 1;
    static constexpr int kWorkerShift = 12;
    static constexpr int kTimeShift = 22;
    static constexpr qint64 kSequenceMask = 0xFFF;

    // A new identifier. Throws std::invalid_argument ("Clock moved backwards.
    // Refusing to generate id for N milliseconds") when the clock reads earlier
    // than the last identifier's millisecond; the state is then unchanged.
    qint64 id();
    // The given identifier, or a new one when none is given.
    qint64 buildId(std::optional<qint64> id = std::nullopt);

    // Parts of an identifier.
    static qint64 timestampMs(qint64 id) { return (id >> kTimeShift) + kEpochMs; }
    static qint64 sequence(qint64 id) { return id & kSequenceMask; }

private:
    qint64 waitForNextMs(const Clock &clock);

    std::mutex m_mutex;
    qint64 m_lastMs = -1;
    qint64 m_sequence = 0;
};

// The shared generator.
Snowflake &snowflake();

// A random RFC 4122 version 4 identifier, lower-case 8-4-4-4-12 hex.
QString uuidV4();

// A short unique text: microseconds since the Unix epoch, then 8 letters a-z.
QString uniqueId();
