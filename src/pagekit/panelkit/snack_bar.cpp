/*
 * Holds the one message the snack bar shows and works out when it closes and where it sits. show()
 * replaces the message, fixes the span to keep clear and starts the countdown; the timer, a
 * dismissal and the action all end in hideCurrent(). A press seen by eventFilter() stands in for a
 * message without a visible origin item, so it must come before show().
 */
#include "pagekit/panelkit/snack_bar.h"

#include "l10n/follow_language.h"

#include <QMouseEvent>
#include <QQuickItem>

#include <algorithm>

std::pair<QString, QString> snackToneRoles(MessageTone tone)
{
    switch (tone) {
    case MessageTone::success: return {QStringLiteral("success"), QStringLiteral("onSuccess")};
    case MessageTone::error: return {QStringLiteral("error"), QStringLiteral("onError")};
    case MessageTone::primary: return {QStringLiteral("primary"), QStringLiteral("onPrimary")};
    case MessageTone::alert: // fixed colours of its own (alertColor)
    case MessageTone::plain: break;
    }
    return {QStringLiteral("surfaceContainerHighest"), QStringLiteral("onSurface")};
}

double snackBarTop(double windowHeight, double barHeight, std::optional<std::pair<double, double>> avoid)
{
    const double foot = windowHeight - SnackBarModel::kMargin - barHeight;
    if (!avoid)
        return foot;
    // With a window of 600 and a bar of 48 the foot is 536; a control from 540 to 580 is covered,
    // so the bar goes to 540 - 8 - 48 = 484.
    const auto [top, bottom] = *avoid;
    const bool covers = foot < bottom + SnackBarModel::kGap && foot + barHeight > top - SnackBarModel::kGap;
    if (!covers)
        return foot;
    const double above = top - SnackBarModel::kGap - barHeight;
    // The foot is the lowest place: a control it covers leaves room only
    // above; a control as tall as the window leaves the top.
    return std::max(0.0, above);
}

SnackBarModel::SnackBarModel(QObject *parent) : QObject(parent), m_timer(Clock::instance().createTimer())
{
    m_timer->setSingleShot(true);
    connect(m_timer.get(), &Timer::timeout, this, &SnackBarModel::hideCurrent);
    followLanguage(this, [this]() {
        if (m_shown && m_message.reword)
            m_message.reword(m_message);
    });
}

SnackBarModel::~SnackBarModel() = default;

void SnackBarModel::show(SnackMessage message)
{
    // A countdown left running would close the new message early, even a persistent one, which
    // starts none.
    m_timer->stop();
    m_message = std::move(message);
    m_avoid.reset();
    if (auto *item = qobject_cast<QQuickItem *>(m_message.origin.data()); item && item->isVisible()) {
        const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        m_avoid = std::pair{r.top(), r.bottom()};
    } else if (m_lastPress) {
        m_avoid = std::pair{m_lastPress->y() - kPressBand, m_lastPress->y() + kPressBand};
    }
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
    // Copied and run after closing: the action may call show(), which replaces m_message and whose
    // bar a later hideCurrent() would close.
    auto action = m_message.action;
    hideCurrent();
    if (action)
        action();
}

double SnackBarModel::placeTop(double windowHeight, double barHeight) const
{
    return snackBarTop(windowHeight, barHeight, m_avoid);
}

void SnackBarModel::watchWindow(QObject *window)
{
    if (window)
        window->installEventFilter(this);
}

bool SnackBarModel::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress)
        m_lastPress = static_cast<QMouseEvent *>(event)->scenePosition();
    // The press is only noted here and still reaches the window.
    return QObject::eventFilter(watched, event);
}
