#pragma once
// Collects the lines the application logger hands to its sink while the
// capture is alive. The logger hands lines over from a queued call, so every
// read of the captured lines first runs pending events.

#include "foundation/logging.h"

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

class CapturedLines {
public:
    using Line = std::pair<LogLevel, QString>;
    qsizetype size() const { return all().size(); }
    bool isEmpty() const { return all().isEmpty(); }
    const Line &operator[](qsizetype i) const { return all()[i]; }
    QList<Line>::const_iterator begin() const { return all().begin(); }
    QList<Line>::const_iterator end() const { return m_lines.end(); }
    void append(Line line) { m_lines.append(std::move(line)); }
    const QList<Line> &all() const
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
        commonPrint().setConsoleObserver([this](LogLevel level, const QString &line) { lines.append({level, line}); });
    }
    ~LogCapture()
    {
        QCoreApplication::processEvents();
        commonPrint().setConsoleObserver(nullptr);
    }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QStringList warnings() const
    {
        QStringList out;
        for (const auto &[level, line] : lines.all())
            if (level == LogLevel::warning)
                out << line;
        return out;
    }

    CapturedLines lines;
};
