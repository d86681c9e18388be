#pragma once
// Rules shared by the ticket list and the ticket conversation: the texts of
// status, level and times, the tint of a level, the 2-second guard that
// spaces out the actions of one page and the silent reload's poll.

#include "models/ticket.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class PanelApi;
class QObject;
class Timer;

namespace tickets {

inline constexpr qint64 kActionGuardMs = 2000;
inline constexpr qint64 kListPollMs = 15000;
inline constexpr qint64 kDetailPollMs = 8000;
// The width of the side sheets of both pages.
inline constexpr double kSheetWidth = 450;

// 0 "Pending", 1 "Closed", 2 "Processed", else "Unknown".
QString statusText(qint64 status);
// 0 "Low", 1 "Medium", 2 "High", else "Unknown".
QString levelText(qint64 level);
// "Priority" + ":" + the level text (no space after the colon).
QString priorityText(qint64 level);

// The colour family a level is tinted with: 2 error, 1 secondary, else
// primary in the list; the conversation's chip uses the surface in place
// of primary.
enum class LevelTint { primary = 0, secondary = 1, error = 2 };
LevelTint levelTint(qint64 level);

// The list's creation time: "yyyy-MM-dd HH:mm" in local time; 0 shows the
// epoch's start.
QString listTimeText(qint64 epoch);
// The conversation's times: "Unknown time" for 0 or less, "Time error" when
// the value cannot be shown, else "yyyy-MM-dd HH:mm" in local time.
QString conversationTimeText(qint64 epoch);

// The text of the last message, "" without messages.
QString lastMessageText(const Ticket &ticket);
int messageCount(const Ticket &ticket);

// Lets an action through when none passed in the last 2 s (monotonic time
// of Clock::instance()); a refused call changes nothing.
class ActionGuard {
public:
    bool pass();

private:
    std::optional<qint64> m_lastMs;
};

// A ticket write's outcome: its failure, else whether the panel accepted it.
struct WriteOutcome {
    std::exception_ptr failure;
    bool accepted = false;
};
// Runs write on panel; without a panel it fails with noPanelText.
QCoro::Task<WriteOutcome> runWrite(PanelApi *panel, QString noPanelText, std::function<QCoro::Task<bool>(PanelApi &)> write);

// A page's silent reload every intervalMs on a timer of Clock::instance(),
// following the application: active starts it when resumeWhen allows,
// inactive and suspended stop it, hidden changes nothing. start() does
// nothing unless mayRun allows, else (re)starts the interval.
class Poll {
public:
    Poll(QObject *owner, qint64 intervalMs, std::function<void()> tick, std::function<bool()> mayRun,
         std::function<bool()> resumeWhen = {});
    ~Poll();

    void start();
    void stop();
    bool running() const;
    // Qt::ApplicationState.
    void applicationStateChanged(int state);

private:
    QObject *m_owner;
    qint64 m_intervalMs;
    std::function<void()> m_tick;
    std::function<bool()> m_mayRun;
    std::function<bool()> m_resumeWhen;
    std::unique_ptr<Timer> m_timer;
};

} // namespace tickets
