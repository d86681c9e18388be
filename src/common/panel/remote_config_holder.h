#pragma once
// Keeps the current remote configuration as the cells see it and announces
// every change; the configuration service sets it whenever it applies another
// record or drops it.

#include "models/remote_config.h"

#include <QObject>

#include <optional>

class RemoteConfigHolder : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    const std::optional<RemoteConfig> &current() const { return m_current; }
    void setCurrent(std::optional<RemoteConfig> config)
    {
        m_current = std::move(config);
        emit changed();
    }

signals:
    void changed();

private:
    std::optional<RemoteConfig> m_current;
};
