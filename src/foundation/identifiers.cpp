#include "foundation/identifiers.h"

#include "foundation/clock.h"

#include <QRandomGenerator>

#include <chrono>
#include <stdexcept>
#include <string>

qint64 Snowflake::waitForNextMs(const Clock &clock)
{
    // Reads the clock without pausing. A clock that stands still (a frozen test
    // clock) would spin for ever, so after a second of real time the request
    // fails and the sequence stays used up for this millisecond.
    const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    for (unsigned spins = 1;; ++spins) {
        const qint64 now = clock.nowMs();
        if (now > m_lastMs)
            return now;
        if (spins % 1024 == 0 && std::chrono::steady_clock::now() > giveUpAt) {
            m_sequence = kSequenceMask;
            throw std::runtime_error("Clock stalled: no identifiers left for millisecond " + std::to_string(m_lastMs));
        }
    }
}

qint64 Snowflake::id()
{
    std::lock_guard lock(m_mutex);
    const Clock &clock = Clock::instance();
    qint64 now = clock.nowMs();
    if (now < m_lastMs) {
        throw std::invalid_argument("Clock moved backwards. Refusing to generate id for " +
                                    std::to_string(m_lastMs - now) + " milliseconds");
    }
    if (now == m_lastMs) {
        m_sequence = (m_sequence + 1) & kSequenceMask;
        if (m_sequence == 0) {
            // This millisecond's identifiers are used up: wait for the next one.
            now = waitForNextMs(clock);
        }
    } else {
        m_sequence = 0;
    }
    m_lastMs = now;
    return ((now - kEpochMs) << kTimeShift) | (kWorkerId << kWorkerShift) | m_sequence;
}

qint64 Snowflake::buildId(std::optional<qint64> id) { return id ? *id : this->id(); }

Snowflake &snowflake()
{
    static Snowflake instance;
    return instance;
}

QString uuidV4()
{
    quint8 bytes[16];
    auto *random = QRandomGenerator::global();
    for (auto &b : bytes)
        b = quint8(random->bounded(256));
    bytes[6] = (bytes[6] & 0x0F) | 0x40;
    bytes[8] = (bytes[8] & 0x3F) | 0x80;
    static const char hex[] = "0123456789abcdef";
    QString out;
    out.reserve(36);
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out += QLatin1Char('-');
        out += QLatin1Char(hex[bytes[i] >> 4]);
        out += QLatin1Char(hex[bytes[i] & 0x0F]);
    }
    return out;
}

QString uniqueId()
{
    // The process clock gives milliseconds; the microseconds within come from
    // the system clock, so ids made in one millisecond still differ in time.
    const qint64 subMs = std::chrono::duration_cast<std::chrono::microseconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count() %
                         1000;
    QString out = QString::number(Clock::instance().nowMs() * 1000 + subMs);
    auto *random = QRandomGenerator::global();
    for (int i = 0; i < 8; ++i)
        out += QLatin1Char(char('a' + random->bounded(26)));
    return out;
}
