/*
 * Runs one message on a single one-shot timer: a repeated text still restarts the time and
 * signals, while hide(), by hand or by timeout, signals only if something was shown.
 */
#include "manager/snack_bar.h"

#include "foundation/clock.h"

SnackBar::SnackBar(QObject *parent) : QObject(parent), m_timer(Clock::instance().createTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer.get(), &Timer::timeout, this, &SnackBar::hide);
}

SnackBar::~SnackBar() = default;

void SnackBar::show(const QString &text)
{
    if (text.isEmpty())
        return;
    m_text = text;
    m_shown = true;
    m_timer->start(kDurationMs);
    emit changed();
}

void SnackBar::hide()
{
    m_timer->stop();
    if (!m_shown)
        return;
    m_shown = false;
    emit changed();
}
