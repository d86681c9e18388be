#pragma once
// A point in time with microsecond precision that remembers whether it is
// meant as UTC or as local time. Its ISO-8601 text keeps microseconds (only
// when they are not zero) and ends in "Z" only for UTC, so values read from
// the core or from storage are written back without losing precision.

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <compare>
#include <optional>

class DateTime {
public:
    DateTime() = default;

    static DateTime fromMicrosecondsSinceEpoch(qint64 us, bool isUtc = false);
    static DateTime fromMillisecondsSinceEpoch(qint64 ms, bool isUtc = false);
    static DateTime fromQDateTime(const QDateTime &value);
    // The current time (from the process clock), as local time.
    static DateTime now();

    // ISO-8601 reading: "yyyy-MM-dd", optionally followed by "T" or a blank and
    // a time with optional seconds and fraction (up to microseconds are kept),
    // and an optional zone ("Z" or ±hh[:mm]). With a zone the result is UTC,
    // without one it is local time. Nothing for any other text.
    static std::optional<DateTime> parse(const QString &text);

    qint64 microsecondsSinceEpoch() const { return m_us; }
    // Milliseconds since the epoch (fraction cut toward zero).
    qint64 millisecondsSinceEpoch() const { return m_us / 1000; }
    bool isUtc() const { return m_utc; }

    DateTime toUtc() const { return fromMicrosecondsSinceEpoch(m_us, true); }
    DateTime toLocal() const { return fromMicrosecondsSinceEpoch(m_us, false); }
    DateTime addMilliseconds(qint64 ms) const { return fromMicrosecondsSinceEpoch(m_us + ms * 1000, m_utc); }
    // The broken-down time (milliseconds kept) in UTC or the local zone.
    QDateTime toQDateTime() const;
    int year() const;

    // "2024-01-02T03:04:05.000", with microseconds when not zero and "Z" for UTC.
    QString toIso8601String() const;
    // The same with a blank instead of "T": "2024-01-02 03:04:05.000".
    QString toString() const;

    bool isBefore(const DateTime &other) const { return m_us < other.m_us; }
    bool isAfter(const DateTime &other) const { return m_us > other.m_us; }

    // Equal when the same instant and the same UTC flag.
    friend bool operator==(const DateTime &, const DateTime &) = default;

private:
    qint64 m_us = 0;
    bool m_utc = false;
};
