#include "app/startup_warm_up.h"

#include <QFont>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImageReader>

StartupWarmUp::StartupWarmUp()
{
    const QFont appFont = QGuiApplication::font();
    m_thread.reset(QThread::create([appFont]() {
        // The family the Material style looks for (it falls back to the
        // default family), then the application's own default face: reading
        // either fills the shared database and its fallback lists.
        (void)QFontInfo(QFont(QStringLiteral("Roboto"))).family();
        (void)QFontInfo(appFont).family();
        // Loads the image-format plugins once for the process (their
        // instances are shared and live on the GUI thread).
        (void)QImageReader::supportedImageFormats();
    }));
    m_thread->setObjectName(QStringLiteral("start-up warm-up"));
    m_thread->start();
}

StartupWarmUp::~StartupWarmUp() { wait(); }

void StartupWarmUp::wait()
{
    if (m_thread)
        m_thread->wait();
}
