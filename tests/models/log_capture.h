#pragma once
// Collects the lines the application logger emits while it is alive. The
// logger hands lines over from a queued call, so reading the captured lines
// first runs pending events.

#include "foundation/logging.h"

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

class CapturedLines {
public:
    using Line = std::pair<LogLevel, QString>;
    qsizetype size() const { return lines().size(); }
    bool isEmpty() const { return lines().isEmpty(); }
    const Line &operator[](qsizetype i) const { return lines()[i]; }
    auto begin() const { return lines().begin(); }
    auto end() const { return m_lines.end(); }
    void append(Line line) { m_lines.append(std::move(line)); }
    const QList<Line> &lines() const
    {
        QCoreApplication::processEvents();
        return m_lines;
    }

private:
    QList<Line> m_lines;
};

class LogCapture {
public:
    LogCapture()
    {
        commonPrint().setSink([this](LogLevel level, const QString &line) { lines.append({level, line}); });
    }
    ~LogCapture() { commonPrint().setSink(nullptr); }
    QStringList warnings() const
    {
        QStringList out;
        for (const auto &[level, line] : lines)
            if (level == LogLevel::warning)
                out << line;
        return out;
    }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    CapturedLines lines;
};
