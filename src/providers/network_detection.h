#pragma once
// networkDetectionProvider: the public address and country shown by the
// dashboard's network-detection card. Requests are debounced (300 ms), a newer
// check cancels the one in flight, a check with the proxy stopped is skipped
// when the previous one was also made stopped and found an address, and a
// failed check shows "no address" only after 2 s.

#include "foundation/clock.h"
#include "models/ip_info.h"
#include "providers/cell.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

// Cancels a running lookup; its owner aborts the requests it registered.
class CheckCancellation {
public:
    void cancel()
    {
        if (m_cancelled)
            return;
        m_cancelled = true;
        if (m_onCancel)
            m_onCancel();
    }
    bool isCancelled() const { return m_cancelled; }
    // Called at once when already cancelled.
    void onCancel(std::function<void()> fn)
    {
        m_onCancel = std::move(fn);
        if (m_cancelled && m_onCancel)
            m_onCancel();
    }

private:
    bool m_cancelled = false;
    std::function<void()> m_onCancel;
};

// Asks the public IP services; completes with the first address found, or a
// result without data when every service failed or the lookup was cancelled.
using IpLookup = std::function<QCoro::Task<Result<IpInfo>>(std::shared_ptr<CheckCancellation>)>;

class NetworkDetection : public cells::Cell<NetworkDetectionState> {
public:
    static constexpr qint64 kDebounceMs = 300;
    static constexpr qint64 kFailureDisplayMs = 2000;

    NetworkDetection(IpLookup lookup, std::shared_ptr<cells::Cell<bool>> init,
                     std::shared_ptr<cells::Cell<std::optional<qint64>>> runTime);
    ~NetworkDetection() override;

    // Asks for a check: one runs 300 ms after the last request.
    void startCheck();
    void dispose() override;

private:
    QCoro::Task<> checkIp();
    quint64 resetCheckSession(std::shared_ptr<CheckCancellation> token);
    void delayTimeoutDisplay(quint64 generation);

    IpLookup m_lookup;
    std::shared_ptr<cells::Cell<bool>> m_init;
    std::shared_ptr<cells::Cell<std::optional<qint64>>> m_runTime;
    std::optional<bool> m_lastCheckRunning;
    std::shared_ptr<CheckCancellation> m_token;
    std::unique_ptr<Timer> m_displayTimer;
    quint64 m_generation = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
