#include "app/startup_warm_up.h"

#include "pages/dashboard/text_faces.h"
#include "pages/login/auth_page_ui.h"
#include "widgets/circle_loading.h"
#include "widgets/svg_icon.h"

#include <QFont>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QSslConfiguration>

namespace {

// The family the Material style asks for while its module is imported on
// the loader thread (with the default size), then the one it falls back to.
QFont styleQuery(const QString &family)
{
    QFont font;
    font.setFamilies({family});
    return font;
}

} // namespace

QList<TextFace> signedOutStartFaces()
{
    // The sign-in page's texts (its header, form card, fields and toolbar).
    return {
        {14, QFont::Normal}, {14, QFont::Medium}, {12, QFont::Normal},   {12, QFont::Bold}, {15, QFont::Normal},
        {13, QFont::Medium}, {13, QFont::DemiBold}, {26, QFont::Bold}, {30, QFont::Bold},
    };
}

QStringList signedOutStartIcons()
{
    // The desktop layout's decoration, the toolbar's buttons, the password
    // field's eye, the main button, the two links and the configuration
    // status's retry button (the first frame draws the icons of the
    // customer-service and retry buttons while they are still hidden).
    QStringList icons;
    for (const char *name : {"shield", "translate", "palette", "headset", "visibility", "login", "person_add", "help", "refresh"})
        icons.append(AuthKit::instance()->icon(QLatin1String(name)));
    return icons;
}

StartupWarmUp::StartupWarmUp()
{
    const QFont appFont = QGuiApplication::font();
    const QStringList icons = signedOutStartIcons();
    m_thread.reset(QThread::create([appFont, icons]() {
        // Reading either face fills the shared database and its fallback
        // lists; the style's two questions come first, as the loader thread
        // asks them while it imports the style.
        (void)QFontInfo(styleQuery(QStringLiteral("Roboto"))).family();
        (void)QFontInfo(styleQuery(QStringLiteral("Noto"))).family();
        // Loads the image-format plugins once for the process (their
        // instances are shared and live on the GUI thread). Between the
        // style's faces and the application's: the font database's lock is
        // not fair, and a loader thread waiting for it at the style's import
        // got it only after the application's face (its fallback list, some
        // milliseconds) when the two came back to back.
        (void)QImageReader::supportedImageFormats();
        (void)QFontInfo(appFont).family();
        // The faces of the first page of either start: this thread's engines
        // are its own (Qt's font cache is per thread), but the system's
        // answers about each face's file are kept for the process
        // (font_match_cache.h), so the GUI thread's engines for them skip
        // the font matching.
        prepareTextFaces(signedOutStartFaces(), appFont);
        prepareTextFaces(signedInStartFaces(), appFont);
        // What the sign-in page's first frame would otherwise make on the
        // GUI thread: its icons' parsed files and the shapes of the
        // configuration chip's loader.
        SvgIcon::prepare(icons);
        CircleLoading::prepareShapes();
    }));
    m_thread->setObjectName(QStringLiteral("start-up warm-up"));
    m_thread->start();
    m_network.reset(QThread::create([]() { (void)QSslConfiguration::defaultConfiguration(); }));
    m_network->setObjectName(QStringLiteral("start-up TLS warm-up"));
    m_network->start();
}

StartupWarmUp::~StartupWarmUp() { wait(); }

void StartupWarmUp::wait()
{
    if (m_thread)
        m_thread->wait();
    if (m_network)
        m_network->wait();
}
