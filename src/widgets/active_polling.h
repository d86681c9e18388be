#pragma once
// Polling of a live page: its poll runs at once when polling may start and
// then 1 s after each run has ended (runs never overlap), only while the page
// is attached, is the active page and the application is in the foreground.
// Every start and stop opens a new generation; a run of an older generation
// learns through isCurrent() that its result is no longer wanted and
// schedules nothing.

#include <QCoro/QCoroTask>

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class Timer;

class ActivePolling : public QObject {
    Q_OBJECT
public:
    using IsCurrent = std::function<bool()>;
    using Poll = std::function<QCoro::Task<void>(IsCurrent isCurrent)>;

    static constexpr qint64 kIntervalMs = 1000;

    // hostName prefixes the logged failures ("<host> poll error: ...").
    // foreground: whether the application is resumed (or not known yet).
    ActivePolling(QString hostName, Poll poll, bool foreground = true, QObject *parent = nullptr);
    ~ActivePolling() override;

    // The page was built (after its first frame): polling may start.
    void attach();
    // The page goes away: polling stops for good.
    void detach();
    // Whether the page is the pager's active page (true outside any pager).
    void setPageActive(bool active);
    // Whether the application is resumed.
    void setForeground(bool foreground);

    bool canPoll() const { return m_attached && m_foreground && m_pageActive; }
    bool isPolling() const { return m_polling; }
    int generation() const { return m_generation; }

    void startPolling();
    void stopPolling();

private:
    void sync();
    bool isCurrentPoll(int generation) const;
    QCoro::Task<void> runPoll(int generation);
    void schedule(int generation);

    QString m_hostName;
    Poll m_poll;
    std::unique_ptr<Timer> m_timer;
    bool m_attached = false;
    bool m_foreground = false;
    bool m_pageActive = true;
    bool m_polling = false;
    int m_generation = 0;
};
