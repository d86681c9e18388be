#pragma once
// Runs a test in a fixed local time zone and restores the previous one.

#include "foundation/local_stamp.h"

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

class FixedTimeZone {
public:
    explicit FixedTimeZone(const char *zone) : m_had(qEnvironmentVariableIsSet("TZ")), m_old(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
        localStampZoneChanged();
    }
    ~FixedTimeZone()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
        localStampZoneChanged();
    }
    FixedTimeZone(const FixedTimeZone &) = delete;
    FixedTimeZone &operator=(const FixedTimeZone &) = delete;

private:
    bool m_had;
    QByteArray m_old;
};
