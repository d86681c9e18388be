#pragma once
// The about page's hidden gesture: a long press on the version badge arms the
// detector; six taps then unlock developer mode when each follows the one
// before within 1300 ms and all fall within 4 s of the long press.

#include "foundation/clock.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

class DeveloperModeDetector : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool armed READ armed NOTIFY changed)
    Q_PROPERTY(int tapCount READ tapCount NOTIFY changed)
public:
    static constexpr qint64 kArmMs = 4000;
    static constexpr qint64 kTapGapMs = 1300;
    static constexpr int kTaps = 6;

    explicit DeveloperModeDetector(QObject *parent = nullptr);
    ~DeveloperModeDetector() override;

    bool armed() const { return m_armed; }
    int tapCount() const { return m_tapCount; }

    Q_INVOKABLE void longPress();
    Q_INVOKABLE void tap();
    // Back to idle (also when the page closes).
    Q_INVOKABLE void resetAll();

signals:
    void changed();
    // The gesture is complete.
    void enabled();

private:
    bool m_armed = false;
    int m_tapCount = 0;
    std::unique_ptr<Timer> m_armTimer;
    std::unique_ptr<Timer> m_tapTimer;
};
