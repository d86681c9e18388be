/*
 * Counts the taps after a long press and falls back to idle when either of two single-shot timers
 * runs out. The arm timer runs on untouched by taps, while a counted tap short of the last
 * replaces the gap timer.
 */
#include "pages/about/developer_mode_detector.h"

namespace {
std::unique_ptr<Timer> singleShot(DeveloperModeDetector *owner, qint64 ms)
{
    auto timer = Clock::instance().createTimer();
    timer->setSingleShot(true);
    QObject::connect(timer.get(), &Timer::timeout, owner, [owner] { QMetaObject::invokeMethod(owner, "resetAll", Qt::DirectConnection); });
    timer->start(ms);
    return timer;
}
} // namespace

DeveloperModeDetector::DeveloperModeDetector(QObject *parent) : QObject(parent) {}

DeveloperModeDetector::~DeveloperModeDetector() = default;

void DeveloperModeDetector::longPress()
{
    if (m_tapTimer)
        m_tapTimer->stop();
    m_tapTimer.reset();
    m_armed = true;
    m_tapCount = 0;
    m_armTimer = singleShot(this, kArmMs);
    emit changed();
}

void DeveloperModeDetector::tap()
{
    if (!m_armed)
        return;
    ++m_tapCount;
    if (m_tapCount < kTaps) {
        // Six taps 1000 ms apart pass every gap check but need 5000 ms, so the arm timer still
        // ends them at 4000 ms.
        m_tapTimer = singleShot(this, kTapGapMs);
        emit changed();
        return;
    }
    // Emitted before the reset, so listeners still see the detector armed.
    emit enabled();
    resetAll();
}

void DeveloperModeDetector::resetAll()
{
    // A timer may be the caller: let it finish before it goes.
    for (auto *slot : {&m_armTimer, &m_tapTimer}) {
        if (*slot) {
            (*slot)->stop();
            slot->release()->deleteLater();
        }
    }
    m_armed = false;
    m_tapCount = 0;
    emit changed();
}
