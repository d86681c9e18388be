/*
 * Turns the first client notice into one plain line and works out when it moves. A change runs
 * from readNotices() into applyContents() or applyError(), and a new text goes on to measure(),
 * which sets width, duration and cycle. playing() is computed on demand from the text, the
 * measurement and the two active flags, so the methods that alter one of these emit
 * playbackChanged themselves.
 */
#include "pages/notice/marquee_controller.h"

#include "common/notice/notice_client.h"
#include "common/notice/notice_content.h"
#include "pages/notice/client_notices.h"

#include <QFontMetricsF>
#include <QGuiApplication>

MarqueeController::MarqueeController(QObject *parent) : QObject(parent)
{
    // Without a QGuiApplication there is no state to follow, and m_appActive keeps its default of
    // true.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        m_appActive = QGuiApplication::applicationState() == Qt::ApplicationActive;
        m_appWatch = connect(app, &QGuiApplication::applicationStateChanged, this,
                             [this](Qt::ApplicationState state) { setAppActive(state == Qt::ApplicationActive); });
    }
}

MarqueeController::~MarqueeController() = default;

void MarqueeController::setNotices(ClientNotices *notices)
{
    if (m_notices == notices)
        return;
    disconnect(m_watch);
    m_notices = notices;
    if (m_notices)
        m_watch = connect(m_notices, &ClientNotices::changed, this, &MarqueeController::readNotices);
    emit noticesChanged();
    // Read at once, because a source that already holds its data may not emit changed() again.
    readNotices();
}

void MarqueeController::readNotices()
{
    if (!m_notices)
        return;
    const ClientNoticesValue &value = m_notices->value();
    switch (value.state) {
    // The last line stays up while a reload runs, so a refresh does not blank the bar.
    case ClientNoticesValue::Loading:
        return;
    case ClientNoticesValue::Error:
        applyError();
        return;
    case ClientNoticesValue::Data: {
        QList<QString> contents;
        for (const Json &notice : value.data)
            contents.append(notices::noticeText(notice, "content"));
        applyContents(contents);
        return;
    }
    }
}

void MarqueeController::applyContents(const QList<QString> &contents)
{
    // Only the first notice counts: if its content is blank or strips down to nothing, the later
    // ones are not tried and the bar has no text.
    const QString candidate = contents.isEmpty() ? QString() : notices::scriptTrim(contents.first());
    std::optional<QString> next;
    if (!candidate.isEmpty()) {
        const QString line = notices::stripHtml(candidate);
        if (!line.isEmpty())
            next = line;
    }
    // The loading test lets a first empty result through: next and m_text are both unset then, yet
    // m_loading still has to end.
    if (next == m_text && !m_loading)
        return;
    const bool wasPlaying = playing();
    m_text = next;
    m_loading = false;
    emit textChanged();
    if (m_text)
        measure();
    // Needed when the text disappears, since measure() does not run then and nothing else would
    // report the stop.
    if (wasPlaying != playing())
        emit playbackChanged();
}

void MarqueeController::applyError()
{
    if (!shown() && !m_loading)
        return;
    const bool wasPlaying = playing();
    m_text.reset();
    m_loading = false;
    emit textChanged();
    if (wasPlaying != playing())
        emit playbackChanged();
}

void MarqueeController::measure()
{
    if (!m_text)
        return;
    const double width = QFontMetricsF(m_font).horizontalAdvance(*m_text);
    // The gap is added to the width only, not to the duration's input: a 300 wide line gives
    // m_textWidth 348, while the duration is worked out from 300.
    m_textWidth = width + notices::kMarqueeGap;
    m_durationMs = int(notices::marqueeDurationMs(width));
    m_hasAnimation = true;
    ++m_cycle;
    emit cycleChanged();
    emit playbackChanged();
}

void MarqueeController::setDashboardActive(bool active)
{
    if (m_dashboardActive == active)
        return;
    m_dashboardActive = active;
    emit playbackChanged();
}

void MarqueeController::setAppActive(bool active)
{
    if (m_appActive == active)
        return;
    m_appActive = active;
    emit playbackChanged();
}

void MarqueeController::setFont(const QFont &font)
{
    if (m_font == font)
        return;
    m_font = font;
    emit fontChanged();
    // A new face changes the width of the line shown.
    if (m_text)
        measure();
}
