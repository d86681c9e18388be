#include "pagekit/webgate/web_gate.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPluginLoader>
#include <QQuickWindow>
#include <QtDebug>

namespace webgate {

void prepareApplication()
{
    // What QtWebEngineQuick::initialize() asks for, minus loading the engine:
    // the application then makes the global share context the engine's
    // compositor uses.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGLRhi);
}

namespace {

struct Loaded {
    bool tried = false;
    WebEngineHost *host = nullptr;
};

Loaded &state()
{
    static Loaded loaded;
    return loaded;
}

} // namespace

WebEngineHost *host()
{
    Loaded &s = state();
    if (s.tried)
        return s.host;
    s.tried = true;
    // The plugin sits beside the executable.
    QPluginLoader loader(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(DRAVIK_WEBENGINE_PLUGIN_FILE)));
    // The engine cannot be unloaded once started.
    loader.setLoadHints(QLibrary::PreventUnloadHint);
    s.host = qobject_cast<WebEngineHost *>(loader.instance());
    if (!s.host)
        qWarning("Web views unavailable: %s", qPrintable(loader.errorString()));
    return s.host;
}

bool loaded() { return state().host != nullptr; }

bool engineMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    return maps.readAll().contains("libQt6WebEngine");
}

} // namespace webgate
