#pragma once
// CommonAction: the traffic reads of the refresh timer (a tick is skipped
// while the previous read is still out) and the tray's speed switch.

#include "providers/actions/action_env.h"

class CommonAction {
public:
    explicit CommonAction(ActionEnv &env) : m_env(env) {}

    QCoro::Task<> updateTraffic();
    // Flips the setting showTrayTitle.
    void updateSpeedStatistics();

    bool isReading() const { return m_reading; }

private:
    ActionEnv &m_env;
    bool m_reading = false;
};
