/*
 * Shows one message at a time; stopping the timer first keeps an old countdown from closing a new
 * message.
 */
#include "views/panelkit/snack_bar.h"

SnackBarModel::SnackBarModel(QObject *parent) : QObject(parent), m_timer(Clock::instance().createTimer())
{
    m_timer->setSingleShot(true);
    connect(m_timer.get(), &Timer::timeout, this, &SnackBarModel::hideCurrent);
}

SnackBarModel::~SnackBarModel() = default;

void SnackBarModel::show(SnackMessage message)
{
    m_timer->stop();
    m_message = std::move(message);
    m_shown = true;
    emit changed();
    if (!m_message.persistent)
        m_timer->start(std::max<qint64>(m_message.durationMs, 0));
}

void SnackBarModel::hideCurrent()
{
    m_timer->stop();
    if (!m_shown)
        return;
    m_shown = false;
    emit changed();
}

void SnackBarModel::triggerAction()
{
    if (!m_shown)
        return;
    // Copied and closed before it runs, because the action may show another message, which would
    // replace m_message and must stay visible.
    auto action = m_message.action;
    hideCurrent();
    if (action)
        action();
}
