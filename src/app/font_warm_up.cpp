#include "app/font_warm_up.h"

#include <QFont>
#include <QFontInfo>
#include <QGuiApplication>

FontWarmUp::FontWarmUp()
{
    const QFont appFont = QGuiApplication::font();
    m_thread.reset(QThread::create([appFont]() {
        // The family the Material style looks for (it falls back to the
        // default family), then the application's own default face: reading
        // either fills the shared database and its fallback lists.
        (void)QFontInfo(QFont(QStringLiteral("Roboto"))).family();
        (void)QFontInfo(appFont).family();
    }));
    m_thread->setObjectName(QStringLiteral("font warm-up"));
    m_thread->start();
}

FontWarmUp::~FontWarmUp() { wait(); }

void FontWarmUp::wait()
{
    if (m_thread)
        m_thread->wait();
}
