#pragma once
// CommonAction: the traffic reads of the refresh timer (a tick is skipped
// while the previous read is still out), the tray's speed switch and the
// hand-over of a user's update check.

#include "providers/actions/action_env.h"

class CommonAction {
public:
    explicit CommonAction(ActionEnv &env) : m_env(env) {}

    QCoro::Task<> updateTraffic();
    // Flips the setting showTrayTitle.
    void updateSpeedStatistics();
    // Hands the result of an update check the user started to the panel.
    QCoro::Task<> checkUpdateResultHandle(Json result);

    bool isReading() const { return m_reading; }

private:
    ActionEnv &m_env;
    bool m_reading = false;
};
